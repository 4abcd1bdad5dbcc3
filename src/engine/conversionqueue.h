#pragma once

#include "conversionrun.h"
#include "job.h"
#include "joblistmodel.h"
#include "outputnaming.h"
#include "preset.h"
#include "trackchoice.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

#include <memory>

// The model behind one window: the job list, the conversion settings and the batch that hands
// the waiting jobs, one after another, to a ConversionRun. Lives on the main thread; every
// operation and every change of a job or of the queue happens there.
class ConversionQueue : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(JobListModel *jobs READ jobs CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int doneCount READ doneCount NOTIFY doneCountChanged)
    Q_PROPERTY(Job *lastDoneJob READ lastDoneJob NOTIFY lastDoneJobChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QString presetId READ presetId WRITE setPresetId NOTIFY presetChanged)
    Q_PROPERTY(Preset preset READ preset NOTIFY presetChanged)
    Q_PROPERTY(int trackChoice READ trackChoiceIndex WRITE setTrackChoiceIndex NOTIFY trackChoiceChanged)
    Q_PROPERTY(
        QUrl outputDirectory READ outputDirectory WRITE setOutputDirectory NOTIFY outputDirectoryChanged)
    Q_PROPERTY(QStringList log READ log NOTIFY logChanged)
    Q_PROPERTY(bool ffmpegAvailable READ ffmpegAvailable NOTIFY ffmpegAvailableChanged)

public:
    explicit ConversionQueue(QObject *parent = nullptr);
    // Stops a running ffmpeg, waits for it and removes its unfinished output.
    ~ConversionQueue() override;

    // The 21 media extensions, lower case, in their fixed order.
    static const QStringList &mediaExtensions();
    static bool isMedia(const QUrl &url);
    static bool isMediaPath(const QByteArray &nativePath);

    // Files given directly (any extension) and the media files found below given folders
    // (recursively, hidden entries left out), sorted by path in the file manager's order.
    // Walks the folders on the calling thread: see addExpanded for the window.
    Q_INVOKABLE static QList<QUrl> expand(const QList<QUrl> &urls);

    // Appends one waiting job per media URL that is not in the list yet (a URL given twice in
    // one call is added twice). Each new job starts probing its source in the background.
    Q_INVOKABLE void add(const QList<QUrl> &urls);
    // add(expand(urls)), with the folders walked in the background: the jobs are appended later,
    // in one change, and the calls land in the order they were made. `expandedAdded` follows.
    Q_INVOKABLE void addExpanded(const QList<QUrl> &urls);
    // Takes the job out of the list, except the job being converted.
    Q_INVOKABLE void remove(Job *job);
    Q_INVOKABLE void clearFinished();
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    // The output file `job` would get if its conversion started now.
    Q_INVOKABLE QUrl destination(Job *job) const;
    // Looks for ffmpeg again (in the background) and updates ffmpegAvailable.
    Q_INVOKABLE void recheckFfmpeg();

    JobListModel *jobs() const { return m_jobs; }
    const QList<std::shared_ptr<Job>> &jobList() const { return m_jobs->jobs(); }
    int count() const { return int(m_jobs->jobs().size()); }
    int doneCount() const { return m_doneCount; }
    Job *lastDoneJob() const { return m_lastDoneJob; }
    bool isRunning() const { return m_isRunning; }

    QString presetId() const { return m_preset.id; }
    void setPresetId(const QString &id);
    Preset preset() const { return m_preset; }
    void setPreset(const Preset &preset);

    int trackChoiceIndex() const { return int(m_trackChoice); }
    void setTrackChoiceIndex(int index);
    TrackChoice trackChoice() const { return m_trackChoice; }
    void setTrackChoice(TrackChoice choice);

    QUrl outputDirectory() const { return m_outputDirectory; }
    void setOutputDirectory(const QUrl &url);

    QStringList log() const { return m_log; }
    bool ffmpegAvailable() const { return m_ffmpegAvailable; }

    // How long a stopped ffmpeg may take to exit before it is killed.
    static constexpr int stopGraceMs = ConversionRun::stopGraceMs;

signals:
    void changed(); // any observable field of the queue changed
    void countChanged();
    void doneCountChanged();
    void lastDoneJobChanged();
    void isRunningChanged();
    void presetChanged();
    void trackChoiceChanged();
    void outputDirectoryChanged();
    void logChanged();
    void ffmpegAvailableChanged();
    // The batch has ended (isRunning became false).
    void batchFinished();
    // The files of one addExpanded call have been added.
    void expandedAdded();

private:
    // A source to be listed: its path and the file it reaches.
    struct Found
    {
        QByteArray path;
        std::optional<Files::FileId> file;
    };
    static QList<Found> expandFound(const QList<QUrl> &urls);
    void addFound(const QList<Found> &found);
    void landExpansions();

    void setRunning(bool running);
    void appendLog(const QString &line);
    void setLog(const QStringList &log);
    void setFfmpegAvailable(bool available);
    void jobStateChanged(Job *job);
    void forget(const QList<std::shared_ptr<Job>> &removed);
    void setLastDoneJob(Job *job);

    void runNext();
    void runFinished(const ConversionRun::Result &result);
    void finishBatch();
    QByteArray outputDirectoryPath() const;

    JobListModel *m_jobs;
    // Counters kept as jobs change: a job's turn never recounts the list.
    int m_doneCount = 0;
    Job *m_lastDoneJob = nullptr;        // always a listed job, or none
    QHash<const Job *, quint64> m_order; // listed job → its place in the order of adding
    quint64 m_nextOrder = 0;
    QHash<QByteArray, int> m_listedPaths; // sources in the list, for add's "not in the list yet"

    bool m_isRunning = false;
    Preset m_preset;
    TrackChoice m_trackChoice = TrackChoice::First;
    QUrl m_outputDirectory;
    QStringList m_log;
    bool m_ffmpegAvailable = false;
    bool m_ffmpegCheckRunning = false;
    bool m_ffmpegCheckAgain = false;
    bool m_stopRequested = false;

    // The batch: its own copy of the list, where the walk stands, and the one run in progress.
    QList<std::shared_ptr<Job>> m_batch;
    qsizetype m_batchIndex = 0;
    QTimer m_nextStep; // the walk's next step, on the event loop
    std::unique_ptr<ConversionRun> m_run;

    OutputNaming m_naming;
    QList<QFuture<QList<Found>>> m_expansions; // addExpanded calls not yet landed, oldest first
};
