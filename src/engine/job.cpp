#include "job.h"

#include "nativeurl.h"
#include "scheduling.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlEngine>
#include <QtConcurrent/qtconcurrenttask.h>

Job::Job(const QByteArray &nativePath, std::optional<Files::FileId> file)
    : m_id(QUuid::createUuid()), m_nativePath(nativePath), m_sourceFile(file)
{
    // Views are handed plain pointers and never own a job (QML would otherwise take a job that
    // has no parent as its own when an invokable returns it).
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

// Who owns a job: whoever holds a shared pointer to it, and nobody else. The holders are the
// queue's list, a running batch's copy of it, the conversion run of the job, and the job's own
// background probe, so a job taken out of the list while its probe or its run still needs it
// lives on until they let go. Views hold plain pointers and may keep one only while the job is
// listed. The last holder lets go on any thread; the job is then deleted on its own thread by the
// event loop (a QObject must not be deleted while it may still be delivering a signal). While the
// application object goes away its leftover events (which may hold the last reference) are
// destroyed under the event-list lock: posting would deadlock then, and nothing is shown, so the
// job is deleted at once.
std::shared_ptr<Job> Job::create(const QByteArray &nativePath, std::optional<Files::FileId> file)
{
    std::shared_ptr<Job> job(new Job(nativePath, file), [](Job *j) {
        if (QCoreApplication::instance() && !QCoreApplication::closingDown())
            j->deleteLater();
        else
            delete j;
    });
    QtConcurrent::task([path = nativePath] {
        // A FIFO or a device would hold ffprobe until its time bound: nothing to learn there.
        return Files::kind(path) == Files::Kind::Other ? MediaInfo() : MediaInfo::probe(path);
    })
        .onThreadPool(Scheduling::pool())
        .spawn()
        .then(job.get(), [job](const MediaInfo &info) { job->setInfo(info); });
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
