#include "batchrunner.h"

#include "conversionsettings.h"
#include "joblist.h"
#include "nativeurl.h"
#include "toolstatus.h"

#include <QFile>

BatchRunner::BatchRunner(JobList &list, ConversionSettings &settings, ToolStatus &tools, QObject *parent)
    : QObject(parent), m_list(list), m_settings(settings), m_tools(tools)
{
    m_nextStep.setSingleShot(true);
    m_nextStep.setInterval(0);
    connect(&m_nextStep, &QTimer::timeout, this, &BatchRunner::runNext);
    connect(&m_list, &JobList::jobsRemoved, this, &BatchRunner::jobsRemoved);
}

BatchRunner::~BatchRunner()
{
    m_stopRequested = true;
    if (m_run) {
        m_run->abort();
        if (m_run->job()->state() == Job::State::Running)
            m_run->job()->setState(Job::State::Cancelled);
        m_run.reset();
    }
}

void BatchRunner::start()
{
    if (m_isRunning || m_list.jobList().isEmpty())
        return;
    m_stopRequested = false;
    setRunning(true);
    if (!m_log.isEmpty()) {
        m_log.clear();
        emit logChanged();
    }
    m_tools.recheck();
    m_batch = m_list.jobList();
    m_batchIndex = 0;
    m_outcome = {};
    int waiting = 0;
    for (const auto &job : std::as_const(m_batch))
        waiting += job->state() == Job::State::Waiting;
    emit batchStarted(waiting);
    m_nextStep.start();
}

void BatchRunner::stop()
{
    m_stopRequested = true;
    if (m_run)
        m_run->stop();
}

void BatchRunner::runNext()
{
    if (!m_isRunning || m_run)
        return;
    while (m_batchIndex < m_batch.size()) {
        const std::shared_ptr<Job> job = m_batch.at(m_batchIndex++);
        if (job->state() != Job::State::Waiting)
            continue;
        // A job taken out of the list during the batch is not converted.
        if (!m_list.contains(job.get()))
            continue;
        if (m_stopRequested)
            break;
        Job *j = job.get();
        m_run = std::make_unique<ConversionRun>(
            job,
            ConversionRun::Settings{m_settings.preset(), m_settings.trackChoice(), m_settings.outputDirectoryPath()},
            m_list.naming(),
            // Taken out of the list or stopped while ffmpeg was looked for: not converted; a
            // stopped job stays waiting and the end of the batch cancels it with the others.
            [this, j] { return m_list.contains(j) && !m_stopRequested; }, [this] { return m_stopRequested; });
        connect(m_run.get(), &ConversionRun::began, this, [this, j](const QByteArray &destination) {
            j->setState(Job::State::Running);
            j->setProgress(0);
            j->setOutputURL(NativeUrl::fromPath(destination));
            emit jobStarted(j);
        });
        connect(m_run.get(), &ConversionRun::finished, this, &BatchRunner::runFinished);
        m_run->start();
        return;
    }
    finishBatch();
}

void BatchRunner::runFinished(const ConversionRun::Result &result)
{
    if (!m_run)
        return;
    const std::shared_ptr<Job> job = m_run->job();
    switch (result.outcome) {
    case ConversionRun::Outcome::NotStarted:
        break;
    case ConversionRun::Outcome::Done:
        job->setOutputURL(NativeUrl::fromPath(result.destination));
        job->setProgress(1);
        job->setOutputSize(result.outputSize);
        appendLog(QStringLiteral("✓ ") + job->name() + QStringLiteral(" → ") +
                  QFile::decodeName(NativeUrl::fileName(result.destination)));
        finish(job.get(), Job::State::Done);
        break;
    case ConversionRun::Outcome::Failed:
        if (result.logged)
            appendLog(QStringLiteral("✗ ") + job->name() + QStringLiteral(": ") + result.message);
        finish(job.get(), Job::State::Failed, result.message);
        break;
    case ConversionRun::Outcome::Cancelled:
        finish(job.get(), Job::State::Cancelled);
        break;
    }
    // The run is the sender of the signal being handled: it goes once the signal is over.
    m_run.release()->deleteLater();
    m_nextStep.start();
}

void BatchRunner::finish(Job *job, Job::State outcome, const QString &message)
{
    job->setState(outcome, message);
    switch (outcome) {
    case Job::State::Done:
        ++m_outcome.done;
        m_outcome.lastOutput = job->outputURL();
        break;
    case Job::State::Failed:
        ++m_outcome.failed;
        break;
    default:
        ++m_outcome.cancelled;
        break;
    }
    emit jobFinished(job, outcome);
}

void BatchRunner::finishBatch()
{
    if (m_stopRequested) {
        // The batch's own jobs not reached, then those added to the list since it started.
        for (const auto &job : std::as_const(m_batch))
            if (job->state() == Job::State::Waiting && m_list.contains(job.get()))
                finish(job.get(), Job::State::Cancelled);
        for (const auto &job : m_list.jobList())
            if (job->state() == Job::State::Waiting)
                job->setState(Job::State::Cancelled);
    }
    m_batch.clear();
    m_batchIndex = 0;
    m_outcome.total = m_outcome.done + m_outcome.failed + m_outcome.cancelled;
    setRunning(false);
    emit batchFinished(m_outcome);
}

void BatchRunner::jobsRemoved(const QList<Job *> &jobs)
{
    if (!m_isRunning)
        return;
    // Only a waiting job can be one the walk has not reached (or is preparing, before ffmpeg).
    const qsizetype from = qMax<qsizetype>(0, m_batchIndex - 1);
    for (Job *job : jobs) {
        if (job->state() != Job::State::Waiting)
            continue;
        for (qsizetype i = from; i < m_batch.size(); ++i) {
            if (m_batch.at(i).get() == job) {
                emit jobLeft(job);
                break;
            }
        }
    }
}

void BatchRunner::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit isRunningChanged();
}

void BatchRunner::appendLog(const QString &line)
{
    m_log.append(line);
    emit logChanged();
}
