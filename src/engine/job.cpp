#include "job.h"

#include "nativeurl.h"
#include "scheduling.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlEngine>

Job::Job(const QByteArray &nativePath)
    : m_id(QUuid::createUuid())
    , m_nativePath(nativePath)
{
    // Views receive plain pointers; the queue's shared pointers decide when a job goes away.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

std::shared_ptr<Job> Job::create(const QByteArray &nativePath)
{
    // Deleted on its own thread by the event loop, whichever holder lets go last. While the
    // application object goes away its leftover events (which may hold the last reference) are
    // destroyed under the event-list lock: posting would deadlock then, and nothing is shown.
    std::shared_ptr<Job> job(new Job(nativePath), [](Job *j) {
        if (QCoreApplication::instance() && !QCoreApplication::closingDown())
            j->deleteLater();
        else
            delete j;
    });
    Scheduling::inBackground([job] {
        const MediaInfo info = MediaInfo::probe(job->nativePath());
        Scheduling::onThreadOf(job.get(), [job, info] { job->setInfo(info); });
    });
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
