#pragma once

#include "batchoutcome.h"
#include "conversionrun.h"
#include "job.h"

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

class ConversionSettings;
class JobList;
class ToolStatus;

// The batch: converts the listed jobs that are waiting when it starts, one after another, each
// by a ConversionRun with the settings of the moment it starts; a stop ends the running ffmpeg
// and cancels the jobs not yet reached. One ffmpeg at a time: but once a job's ffmpeg has ended
// well, the next job is prepared and its ffmpeg started while the finished output is read back,
// flushed and moved to its name (the finished job stays Running, «Сохранение на диск…», until
// then; so the next job's jobStarted may come before the finished one's jobFinished). The only writer of a job's state, it announces what
// happens as typed events: batchStarted, jobStarted, jobFinished (with its outcome), jobLeft,
// batchFinished (with the counts). Keeps a line per conversion in `log` (no view shows it).
class BatchRunner : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The batch runner belongs to a conversion queue")
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QStringList log READ log NOTIFY logChanged)

public:
    BatchRunner(JobList &list, ConversionSettings &settings, ToolStatus &tools, QObject *parent = nullptr);
    // Stops a running ffmpeg, waits for it and removes its unfinished output.
    ~BatchRunner() override;

    // Begins a batch unless one runs or the list is empty; returns at once. Looks for ffmpeg
    // again (the notice shows when it has gone).
    Q_INVOKABLE void start();
    // Asks the batch to end as soon as possible; returns at once.
    Q_INVOKABLE void stop();

    bool isRunning() const { return m_isRunning; }
    QStringList log() const { return m_log; }

    // How long a stopped ffmpeg may take to exit before it is killed.
    static constexpr int stopGraceMs = ConversionRun::stopGraceMs;

signals:
    void isRunningChanged();
    void logChanged();
    // A batch has begun; `jobs` of the list are waiting for it.
    void batchStarted(int jobs);
    // ffmpeg is starting on `job` (now Running).
    void jobStarted(Job *job);
    // A job of the batch has reached its final state `outcome` (Done, Failed or Cancelled). Jobs
    // added after the start and cancelled by a stop are not the batch's: they change state only.
    void jobFinished(Job *job, Job::State outcome);
    // A waiting job of the batch was taken out of the list: it will not be converted.
    void jobLeft(Job *job);
    // The batch has ended (isRunning is false again).
    void batchFinished(const BatchOutcome &outcome);

private:
    void runNext();
    // Probes the next waiting job of the batch whose probe has not answered, while this one
    // converts: its run then starts from known facts instead of probing first.
    void probeAhead();
    // The converting run's ffmpeg has ended well: the run saves on its own, the walk goes on.
    void runSaving(ConversionRun *run);
    void runFinished(ConversionRun *run, const ConversionRun::Result &result);
    void finish(Job *job, Job::State outcome, const QString &message = {});
    void finishBatch();
    void jobsRemoved(const QList<Job *> &jobs);
    void setRunning(bool running);
    void appendLog(const QString &line);

    JobList &m_list;
    ConversionSettings &m_settings;
    ToolStatus &m_tools;

    bool m_isRunning = false;
    bool m_stopRequested = false;
    QStringList m_log;
    // The batch: its own copy of the list, where the walk stands, and the one run in progress.
    QList<std::shared_ptr<Job>> m_batch;
    qsizetype m_batchIndex = 0;
    BatchOutcome m_outcome;
    QTimer m_nextStep; // the walk's next step, on the event loop
    std::unique_ptr<ConversionRun> m_run;
    // Runs whose ffmpeg has ended, saving their output while the next one converts.
    std::vector<std::unique_ptr<ConversionRun>> m_saving;
    bool m_walked = false; // the walk has passed the last job; the batch ends with the last save
    // The probe made ahead of a job's turn; the walk waits for it when the turn comes first.
    std::shared_ptr<Job> m_aheadJob;
    QFuture<std::optional<MediaInfo>> m_ahead;
    bool m_waitingForAhead = false;
};
