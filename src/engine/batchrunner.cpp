#include "batchrunner.h"

#include "batchfit.h"
#include "conversionsettings.h"
#include "joblist.h"
#include "files.h"
#include "mediainfo.h"
#include "nativeurl.h"
#include "returnpoint.h"
#include "outputestimate.h"
#include "outputnaming.h"
#include "scheduling.h"
#include "toolstatus.h"
#include "transcodeplan.h"
#include "volumefacts.h"

#include <QFile>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <QtConcurrent/qtconcurrenttask.h>

#include <algorithm>
#include <utility>

BatchRunner::BatchRunner(JobList &list, ConversionSettings &settings, ToolStatus &tools, QObject *parent)
    : QObject(parent), m_list(list), m_settings(settings), m_tools(tools), m_point(ReturnPoint::open())
{
    m_nextStep.setSingleShot(true);
    m_nextStep.setInterval(0);
    connect(&m_nextStep, &QTimer::timeout, this, &BatchRunner::runNext);
    connect(&m_list, &JobList::jobsRemoved, this, &BatchRunner::jobsRemoved);
    connect(&m_fitWatch, &QFutureWatcher<FolderSpace>::finished, this,
            [this] { fitChecked(m_fitWatch.result()); });
}

BatchRunner::~BatchRunner()
{
    m_point->close();
    // A check still looking at a volume only returns a value: it ends on its own.
    disconnect(&m_fitWatch, nullptr, this, nullptr);
    m_stopRequested = true;
    cancelProbeAhead();
    for (auto &run : m_converting)
        m_saving.push_back(std::move(run));
    m_converting.clear();
    m_placing = nullptr;
    for (auto &run : m_saving) {
        run->abort();
        if (run->job()->state() == Job::State::Running)
            run->job()->setState(Job::State::Cancelled);
    }
    m_saving.clear();
}

void BatchRunner::setParallelJobs(int n)
{
    m_parallelJobs = std::max(1, n);
}

void BatchRunner::start()
{
    if (m_isRunning || m_list.jobList().isEmpty())
        return;
    m_stopRequested = false;
    m_jobsAtOnce = m_parallelJobs;
    setRunning(true);
    if (!m_log.isEmpty()) {
        m_log.clear();
        emit logChanged();
    }
    m_tools.recheck();
    m_batch = m_list.jobList();
    m_batchIndex = 0;
    m_walked = false;
    m_outcome = {};
    if (!checkFit())
        go();
}

void BatchRunner::go()
{
    int waiting = 0;
    for (const auto &job : std::as_const(m_batch))
        waiting += job->state() == Job::State::Waiting;
    emit batchStarted(waiting);
    m_nextStep.start();
}

bool BatchRunner::checkFit()
{
    const Preset preset = m_settings.preset();
    // Presets that encode to a quality cannot be bounded: no check.
    if (!OutputEstimate::maxOutputBytes(preset, 60.0))
        return false;
    m_fitEntries.clear();
    QList<QByteArray> folders;
    QSet<QByteArray> seen;
    for (const auto &job : std::as_const(m_batch)) {
        if (job->state() != Job::State::Waiting)
            continue;
        FitEntry e;
        e.job = job;
        e.folder = OutputNaming::folderFor(job->nativePath(), m_settings.outputDirectoryPath());
        const MediaInfo info = job->info();
        const TranscodePlan::Streams streams = TranscodePlan::streams(preset, info, m_settings.trackChoice());
        // A job whose length is not known yet, or that cannot be converted, is not counted.
        if (info.duration > 0 && streams.lack == TranscodePlan::Streams::Lack::Nothing)
            e.estimate = OutputEstimate::maxOutputBytes(preset, info.duration, streams.audioStream.has_value());
        if (e.estimate && !seen.contains(e.folder)) {
            seen.insert(e.folder);
            folders.append(e.folder);
        }
        m_fitEntries.append(e);
    }
    if (folders.isEmpty()) {
        m_fitEntries.clear();
        return false;
    }
    m_checking = true;
    // A volume that does not answer holds a volume thread, never the window.
    m_fitWatch.setFuture(QtConcurrent::run(&Scheduling::volumePool(), [folders] {
        FolderSpace space;
        for (const QByteArray &folder : folders) {
            const VolumeFacts::Facts facts = VolumeFacts::read(folder);
            space.insert(folder, {facts.found ? facts.mountPoint : folder, facts.freeBytes});
        }
        return space;
    }));
    return true;
}

void BatchRunner::fitChecked(const FolderSpace &space)
{
    if (!m_checking)
        return;
    m_checking = false;
    const QList<FitEntry> entries = std::exchange(m_fitEntries, {});
    if (!m_isRunning)
        return;
    // Stopped before the first job, as a stop between jobs: the waiting jobs are cancelled.
    if (m_stopRequested) {
        finishBatch();
        return;
    }
    QList<BatchFit::Entry> fit;
    QList<std::shared_ptr<Job>> jobs;
    for (const FitEntry &e : entries) {
        const auto job = e.job.lock();
        if (!job || job->state() != Job::State::Waiting || !m_list.contains(job.get()))
            continue;
        const auto volume = space.value(e.folder, {e.folder, -1});
        fit.append({e.estimate, volume.first, volume.second});
        jobs.append(job);
    }
    const BatchFit::Plan plan = BatchFit::plan(fit);
    if (plan.allFit()) {
        go();
        return;
    }
    m_fitting.clear();
    for (qsizetype i : plan.fitting)
        m_fitting.append(jobs.at(i));
    setFitQuestion(BatchFit::questionText(plan), plan.fitting.isEmpty() ? QString() : BatchFit::convertFittingTitle(plan));
}

void BatchRunner::convertFitting()
{
    if (m_fitQuestion.isEmpty() || !m_isRunning)
        return;
    QList<std::shared_ptr<Job>> chosen;
    for (const auto &job : std::as_const(m_fitting))
        if (job->state() == Job::State::Waiting && m_list.contains(job.get()))
            chosen.append(job);
    m_fitting.clear();
    setFitQuestion({}, {});
    m_batch = chosen;
    m_batchIndex = 0;
    go();
}

void BatchRunner::dontStart()
{
    if (!m_isRunning || m_fitQuestion.isEmpty())
        return;
    // Nothing was written: every job stays waiting for another start.
    m_checking = false;
    m_fitEntries.clear();
    m_fitting.clear();
    setFitQuestion({}, {});
    m_batch.clear();
    m_batchIndex = 0;
    m_outcome = {};
    setRunning(false);
    emit batchFinished(m_outcome);
}

void BatchRunner::setFitQuestion(const QString &question, const QString &title)
{
    if (m_fitQuestion == question && m_convertFittingTitle == title)
        return;
    m_fitQuestion = question;
    m_convertFittingTitle = title;
    emit fitQuestionChanged();
}

void BatchRunner::stop()
{
    m_stopRequested = true;
    // Asked about what fits: nothing has started, and nothing is cancelled.
    if (!m_fitQuestion.isEmpty()) {
        dontStart();
        return;
    }
    // Still learning the destinations' free space (a volume may not answer): the batch ends now, as
    // a stop between jobs does; the volumes' answer is dropped when it comes.
    if (m_checking) {
        m_checking = false;
        m_fitEntries.clear();
        finishBatch();
        return;
    }
    // The probe made ahead is not needed any more: ended at once, never waited for.
    cancelProbeAhead();
    if (m_waitingForAhead) {
        // The walk waits for a probe made ahead: it ends now.
        m_waitingForAhead = false;
        m_nextStep.start();
    }
    // Copied: a run may end within its stop.
    std::vector<ConversionRun *> runs;
    for (const auto &run : m_converting)
        runs.push_back(run.get());
    for (const auto &run : m_saving)
        runs.push_back(run.get());
    const auto held = [this](ConversionRun *run) {
        const auto is = [run](const auto &r) { return r.get() == run; };
        return std::any_of(m_converting.cbegin(), m_converting.cend(), is) ||
               std::any_of(m_saving.cbegin(), m_saving.cend(), is);
    };
    for (ConversionRun *run : runs)
        if (held(run))
            run->stop();
}

void BatchRunner::runNext()
{
    if (!m_isRunning || m_walked)
        return;
    // One run is placed at a time, in list order: the next starts once the output of the one
    // before has its name (or that run has ended), so the names are those of one job at a time.
    while (!m_placing && !m_waitingForAhead && qsizetype(m_converting.size()) < m_jobsAtOnce) {
        if (m_batchIndex >= m_batch.size() || m_stopRequested) {
            m_walked = true;
            break;
        }
        const std::shared_ptr<Job> job = m_batch.at(m_batchIndex++);
        if (job->state() != Job::State::Waiting)
            continue;
        // A job taken out of the list during the batch is not converted.
        if (!m_list.contains(job.get()))
            continue;
        if (m_aheadJob == job && m_aheadPending) {
            // Its probe, asked for while the job before converted, has not answered yet: the run
            // waits for it rather than asking again.
            --m_batchIndex;
            m_waitingForAhead = true;
            return;
        }
        Job *j = job.get();
        auto owned = std::make_unique<ConversionRun>(
            job,
            ConversionRun::Settings{m_settings.preset(), m_settings.trackChoice(), m_settings.outputDirectoryPath()},
            m_list.naming(),
            // Taken out of the list or stopped while ffmpeg was looked for: not converted; a
            // stopped job stays waiting and the end of the batch cancels it with the others.
            [this, j] { return m_list.contains(j) && !m_stopRequested; }, [this] { return m_stopRequested; });
        ConversionRun *run = owned.get();
        m_converting.push_back(std::move(owned));
        m_placing = run;
        connect(run, &ConversionRun::began, this, [this, j, run](const QByteArray &destination) {
            if (m_placing == run)
                m_placing = nullptr;
            j->setState(Job::State::Running);
            j->setProgress(0);
            j->setOutputURL(NativeUrl::fromPath(destination));
            emit jobStarted(j);
            probeAhead();
            // Room for another job side by side.
            m_nextStep.start();
        });
        connect(run, &ConversionRun::saving, this, [this, run] { runSaving(run); });
        connect(run, &ConversionRun::finished, this,
                [this, run](const ConversionRun::Result &result) { runFinished(run, result); });
        run->start();
    }
    if (m_walked && m_converting.empty() && m_saving.empty())
        finishBatch();
}

void BatchRunner::probeAhead()
{
    for (qsizetype i = m_batchIndex; i < m_batch.size(); ++i) {
        const std::shared_ptr<Job> &job = m_batch.at(i);
        if (job->state() != Job::State::Waiting || !m_list.contains(job.get()))
            continue;
        if (job->info().duration > 0 || (job == m_aheadJob && m_aheadPending))
            return; // the next job's facts are known, or being asked for
        cancelProbeAhead();
        m_aheadJob = job;
        m_aheadPending = true;
        const quint64 serial = ++m_aheadSerial;
        auto cancelled = std::make_shared<std::atomic_bool>(false);
        m_aheadCancel = cancelled;
        const QByteArray source = job->nativePath();
        // The probe the run would make at the job's start, made earlier: at the window's priority,
        // as long as it takes, on the volume threads ahead of the probes of new jobs.
        QFuture<std::optional<MediaInfo>> ahead =
            QtConcurrent::task([source, cancelled]() -> std::optional<MediaInfo> {
                // A FIFO or a device would hold ffprobe until its time bound: never probed.
                if (cancelled->load() || Files::kind(source) != Files::Kind::Regular)
                    return std::nullopt;
                QString why; // the run tells it, when its own probe finds the same
                return MediaInfo::probeForRun(source, [cancelled] { return cancelled->load(); }, &why);
            })
                .onThreadPool(Scheduling::volumePool())
                .withPriority(1)
                .spawn();
        // The runner may be gone before the probe answers (the window closed): the answer is dropped.
        ReturnPoint::when(ahead, m_point, [this, job, serial](const std::optional<MediaInfo> &info) {
            if (info && info->duration > 0 && job->info().duration <= 0 && job->state() == Job::State::Waiting)
                job->setInfo(*info);
            if (serial != m_aheadSerial)
                return; // a probe cancelled since, and another asked for
            m_aheadPending = false;
            if (m_waitingForAhead) {
                m_waitingForAhead = false;
                m_nextStep.start();
            }
        });
        return;
    }
}

void BatchRunner::cancelProbeAhead()
{
    if (m_aheadCancel)
        m_aheadCancel->store(true);
    m_aheadCancel.reset();
    m_aheadPending = false;
}

void BatchRunner::runSaving(ConversionRun *run)
{
    const auto it =
        std::find_if(m_converting.begin(), m_converting.end(), [run](const auto &r) { return r.get() == run; });
    if (it == m_converting.end())
        return;
    m_saving.push_back(std::move(*it));
    m_converting.erase(it);
    m_nextStep.start();
}

std::unique_ptr<ConversionRun> BatchRunner::takeRun(ConversionRun *run)
{
    if (m_placing == run)
        m_placing = nullptr;
    for (auto *runs : {&m_converting, &m_saving}) {
        const auto it = std::find_if(runs->begin(), runs->end(), [run](const auto &r) { return r.get() == run; });
        if (it != runs->end()) {
            std::unique_ptr<ConversionRun> owned = std::move(*it);
            runs->erase(it);
            return owned;
        }
    }
    return {};
}

void BatchRunner::runFinished(ConversionRun *run, const ConversionRun::Result &result)
{
    std::unique_ptr<ConversionRun> owned = takeRun(run);
    if (!owned)
        return;
    const std::shared_ptr<Job> job = owned->job();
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
    owned.release()->deleteLater();
    if (m_walked) {
        if (m_converting.empty() && m_saving.empty())
            finishBatch();
        return;
    }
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
    cancelProbeAhead();
    m_aheadJob.reset();
    m_waitingForAhead = false;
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
