#include "job.h"

#include "joblist.h"
#include "nativeurl.h"
#include "scheduling.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlEngine>
#include <QTimer>
#include <QtConcurrent/qtconcurrenttask.h>

#include <deque>

// The probes of new jobs, oldest first, handed to the background pool a few at a time: as many as
// it has threads. A drop of 100,000 files then costs the window a list append per job, and the
// pool's own queue stays short, so the conversion run's work goes ahead of the probes still
// waiting. Main thread only.
class ProbeLine
{
public:
    static ProbeLine &instance()
    {
        static ProbeLine *line = [] {
            auto *l = new ProbeLine;
            // The jobs still waiting go with the application object.
            qAddPostRoutine([] { ProbeLine::instance().m_waiting.clear(); });
            return l;
        }();
        return *line;
    }

    void push(std::shared_ptr<Job> job)
    {
        m_waiting.push_back(std::move(job));
        feed();
    }

private:
    void feed()
    {
        const int limit = Scheduling::pool().maxThreadCount();
        int dropped = 0;
        while (m_running < limit && !m_waiting.empty()) {
            std::shared_ptr<Job> job = std::move(m_waiting.front());
            m_waiting.pop_front();
            if (job.use_count() == 1) {
                // Taken out of the list and let go meanwhile: nobody asks any more. A few
                // thousand per turn of the event loop, each being a deletion for it.
                if (++dropped == dropSlice) {
                    QTimer::singleShot(0, qApp, [this] { feed(); });
                    return;
                }
                continue;
            }
            ++m_running;
            Job *context = job.get();
            // On the volume threads: the source's volume may not answer, and nobody waits for
            // those threads on the way out.
            QtConcurrent::task([path = job->nativePath()] {
                // A FIFO or a device would hold ffprobe until its time bound: nothing to learn there.
                return Files::kind(path) == Files::Kind::Other ? MediaInfo() : MediaInfo::probe(path);
            })
                .onThreadPool(Scheduling::volumePool())
                .spawn()
                .then(context, [this, job](const MediaInfo &info) {
                    --m_running;
                    job->setInfo(info);
                    feed();
                });
        }
    }

    static constexpr int dropSlice = 2000;
    std::deque<std::shared_ptr<Job>> m_waiting;
    int m_running = 0;
};

Job::Job(const QByteArray &nativePath, std::optional<Files::FileId> file)
    : m_id(QUuid::createUuid()), m_nativePath(nativePath), m_sourceFile(file)
{
    // Views are handed plain pointers and never own a job (QML would otherwise take a job that
    // has no parent as its own when an invokable returns it).
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

// Who owns a job: whoever holds a shared pointer to it, and nobody else. The holders are the
// queue's list, a running batch's copy of it, the conversion run of the job, and the job's own
// background probe (from its place in the line of probes until its answer is stored), so a job taken out of
// the list while its probe or its run still needs it lives on until they let go. Views hold plain pointers
// and may keep one only while the job is listed. The last holder lets go on any thread; the job is then
// deleted on its own thread by the event loop (a QObject must not be deleted while it may still be delivering
// a signal). While the application object goes away its leftover events (which may hold the last reference)
// are destroyed under the event-list lock: posting would deadlock then, and nothing is shown, so the job is
// deleted at once.
std::shared_ptr<Job> Job::create(const QByteArray &nativePath, std::optional<Files::FileId> file)
{
    std::shared_ptr<Job> job(new Job(nativePath, file), [](Job *j) {
        if (QCoreApplication::instance() && !QCoreApplication::closingDown())
            j->deleteLater();
        else
            delete j;
    });
    ProbeLine::instance().push(job);
    return job;
}

QString Job::path() const
{
    return QFile::decodeName(m_nativePath);
}

QUrl Job::url() const
{
    return NativeUrl::fromPath(m_nativePath);
}

QString Job::name() const
{
    return QFile::decodeName(NativeUrl::fileName(m_nativePath));
}

void Job::setInfo(const MediaInfo &info)
{
    m_info = info;
    emit infoChanged();
}

bool Job::isFinished() const
{
    return m_state == State::Done || m_state == State::Failed || m_state == State::Cancelled;
}

void Job::setState(State state, const QString &message)
{
    const QString text = state == State::Failed ? message : QString();
    if (m_state == state && m_message == text)
        return;
    m_state = state;
    m_message = text;
    if (state == State::Done && m_listedIn)
        m_listedIn->jobDone(this);
    emit stateChanged();
}

void Job::setProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

void Job::setSpeed(const QString &speed)
{
    if (m_speed == speed)
        return;
    m_speed = speed;
    emit speedChanged();
}

void Job::setOutputURL(const QUrl &url)
{
    if (m_outputURL == url)
        return;
    m_outputURL = url;
    emit outputURLChanged();
}

void Job::setOutputSize(qint64 size)
{
    if (m_outputSize == size)
        return;
    m_outputSize = size;
    emit outputSizeChanged();
}

void Job::setCommandLine(const QString &commandLine)
{
    if (m_commandLine == commandLine)
        return;
    m_commandLine = commandLine;
    emit runDetailsChanged();
}

void Job::setErrorLines(const QStringList &lines)
{
    if (m_errorLines == lines)
        return;
    m_errorLines = lines;
    emit runDetailsChanged();
}

void Job::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}
