#pragma once

#include "batchoutcome.h"
#include "conversionrun.h"
#include "job.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class ConversionSettings;
class ReturnPoint;
class JobList;
class ToolStatus;

// The batch: converts the listed jobs that are waiting when it starts, in list order, each by a
// ConversionRun with the settings of the moment it starts; a stop ends the running ffmpeg
// processes and cancels the jobs not yet reached. parallelJobs() ffmpeg processes at a time (one
// unless set otherwise; the window keeps one): the jobs start in list order, and each job's output
// is placed (its name decided and recorded as this window's) before the next job starts, so the
// names are those of one job at a time and two jobs never take the same name. Once a job's ffmpeg
// has ended well, the next job is prepared and its ffmpeg started while the finished output is
// read back, flushed and moved to its name (the finished job stays Running, «Сохранение на
// диск…», until then; so a later job's jobStarted may come before an earlier one's jobFinished).
// The only writer of a job's state, it announces what happens as typed events: batchStarted,
// jobStarted, jobFinished (with its outcome), jobLeft, batchFinished (with the counts, once the
// last output is saved). Keeps a line per conversion in `log` (no view shows it).
class BatchRunner : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The batch runner belongs to a conversion queue")
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QStringList log READ log NOTIFY logChanged)
    // Asked before the first job when not all of the batch fits on its volumes: «Поместятся 14 из
    // 20 файлов: нужно до 18,2 ГБ, свободно 12,9 ГБ»; empty otherwise.
    Q_PROPERTY(QString fitQuestion READ fitQuestion NOTIFY fitQuestionChanged)
    // «Конвертировать 14»; empty when nothing fits.
    Q_PROPERTY(QString convertFittingTitle READ convertFittingTitle NOTIFY fitQuestionChanged)

public:
    BatchRunner(JobList &list, ConversionSettings &settings, ToolStatus &tools, QObject *parent = nullptr);
    // Stops a running ffmpeg, waits for it and removes its unfinished output.
    ~BatchRunner() override;

    // Begins a batch unless one runs or the list is empty; returns at once. Looks for ffmpeg
    // again (the notice shows when it has gone). When the preset's outputs can be bounded, the
    // first job waits until the waiting jobs' bounds, added up per destination volume, are held
    // against each volume's free space (on a volume thread): when not all fit, nothing is written
    // and fitQuestion asks whether to convert those that fit.
    Q_INVOKABLE void start();
    // The answers to fitQuestion: the jobs that fit, in list order (the others stay waiting), or
    // nothing at all (the batch ends; every job stays waiting).
    Q_INVOKABLE void convertFitting();
    Q_INVOKABLE void dontStart();
    // Asks the batch to end as soon as possible; returns at once.
    Q_INVOKABLE void stop();

    // How many jobs convert side by side (at least 1; 1 when not set): taken at the next start().
    void setParallelJobs(int n);
    int parallelJobs() const { return m_parallelJobs; }

    bool isRunning() const { return m_isRunning; }
    QStringList log() const { return m_log; }
    QString fitQuestion() const { return m_fitQuestion; }
    QString convertFittingTitle() const { return m_convertFittingTitle; }

    // How long a stopped ffmpeg may take to exit before it is killed.
    static constexpr int stopGraceMs = ConversionRun::stopGraceMs;

signals:
    void isRunningChanged();
    void logChanged();
    void fitQuestionChanged();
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
    // What the check of a start needs to know of each waiting job.
    struct FitEntry
    {
        std::weak_ptr<Job> job;
        QByteArray folder;
        std::optional<qint64> estimate;
    };
    // The destination folder → its volume (mount point) and free space.
    using FolderSpace = QHash<QByteArray, QPair<QByteArray, qint64>>;
    bool checkFit();
    void fitChecked(const FolderSpace &space);
    void setFitQuestion(const QString &question, const QString &title);
    void go();
    void runNext();
    // Probes the next waiting job of the batch whose probe has not answered, while this one
    // converts: its run then starts from known facts instead of probing first.
    void probeAhead();
    void cancelProbeAhead();
    // A converting run's ffmpeg has ended well: the run saves on its own, the walk goes on.
    void runSaving(ConversionRun *run);
    // Takes `run` out of the runs converting or saving; empty when it is in neither.
    std::unique_ptr<ConversionRun> takeRun(ConversionRun *run);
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
    int m_parallelJobs = 1;
    int m_jobsAtOnce = 1; // parallelJobs as the batch started
    QStringList m_log;
    // The batch: its own copy of the list, where the walk stands, and the runs converting (their
    // source probed, their output placed, or their ffmpeg running), in the order they started.
    QList<std::shared_ptr<Job>> m_batch;
    qsizetype m_batchIndex = 0;
    BatchOutcome m_outcome;
    QTimer m_nextStep; // the walk's next step, on the event loop
    std::vector<std::unique_ptr<ConversionRun>> m_converting;
    // The run started last, until its output is placed (or it ends): the next waits for it.
    ConversionRun *m_placing = nullptr;
    // The check before the first job.
    QList<FitEntry> m_fitEntries;
    QFutureWatcher<FolderSpace> m_fitWatch;
    bool m_checking = false;
    QString m_fitQuestion;
    QString m_convertFittingTitle;
    QList<std::shared_ptr<Job>> m_fitting;
    // Runs whose ffmpeg has ended, saving their output while the next one converts.
    std::vector<std::unique_ptr<ConversionRun>> m_saving;
    bool m_walked = false; // the walk has passed the last job; the batch ends with the last save
    // The probe made ahead of a job's turn; the walk waits for it when the turn comes first. It
    // is the probe a run makes (normal priority, no short bound); a stop, the batch's end or the
    // runner's end cancels it through its flag, and nothing waits for it.
    std::shared_ptr<Job> m_aheadJob;
    bool m_aheadPending = false; // asked, not yet answered
    quint64 m_aheadSerial = 0;   // which probe ahead an answer belongs to
    std::shared_ptr<std::atomic_bool> m_aheadCancel;
    bool m_waitingForAhead = false;
    std::shared_ptr<ReturnPoint> m_point; // where the probes made ahead answer
};
