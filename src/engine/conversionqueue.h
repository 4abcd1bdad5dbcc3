#pragma once

#include "job.h"
#include "joblistmodel.h"
#include "preset.h"
#include "trackchoice.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QProcess;
class QTimer;
namespace Files { class ArgumentPath; }

// The model behind one window: the job list, the conversion settings and the batch that converts
// the waiting jobs one after another with ffmpeg. Lives on the main thread; every operation and
// every change of a job or of the queue happens there.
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
    Q_PROPERTY(QUrl outputDirectory READ outputDirectory WRITE setOutputDirectory NOTIFY outputDirectoryChanged)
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
    Q_INVOKABLE static QList<QUrl> expand(const QList<QUrl> &urls);

    // Appends one waiting job per media URL that is not in the list yet (a URL given twice in
    // one call is added twice). Each new job starts probing its source in the background.
    Q_INVOKABLE void add(const QList<QUrl> &urls);
    Q_INVOKABLE void addExpanded(const QList<QUrl> &urls);
    // Takes the job out of the list, except the job being converted.
    Q_INVOKABLE void remove(Job *job);
    Q_INVOKABLE void clearFinished();
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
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

    // The output file of `job` as native path (see destination).
    QByteArray destinationPath(const Job &job) const;

    // The ffmpeg arguments for converting `source` into `output` with `preset`, keeping audio
    // stream `audioStream`.
    static QStringList ffmpegArguments(const QString &source, const QString &output, const Preset &preset,
                                       qint64 audioStream);

    // How long a stopped ffmpeg may take to exit before it is killed.
    static constexpr int stopGraceMs = 5000;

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

private:
    struct Run;

    void setRunning(bool running);
    void appendLog(const QString &line);
    void setLog(const QStringList &log);
    void setFfmpegAvailable(bool available);
    void updateCounters();
    void watch(Job *job);

    void runNext();
    void beginJob(const std::shared_ptr<Job> &job);
    void continueJob(const std::shared_ptr<Job> &job, const QString &ffmpeg);
    void readOutput();
    void handleLine(const QByteArray &line);
    void processFinished(int exitCode, bool crashed);
    void processFailedToStart(const QString &error);
    void finishJob();
    void finishBatch();
    void stopProcessAndWait();

    JobListModel *m_jobs;
    int m_doneCount = 0;
    QPointer<Job> m_lastDoneJob;
    bool m_isRunning = false;
    Preset m_preset;
    TrackChoice m_trackChoice = TrackChoice::First;
    QUrl m_outputDirectory;
    QStringList m_log;
    bool m_ffmpegAvailable = false;
    bool m_ffmpegCheckRunning = false;
    bool m_ffmpegCheckAgain = false;
    bool m_stopRequested = false;

    // The batch: its own copy of the list and where the walk stands.
    QList<std::shared_ptr<Job>> m_batch;
    qsizetype m_batchIndex = 0;
    quint64 m_batchGeneration = 0;
    std::unique_ptr<Run> m_run;

    // Files this window's jobs have written or are writing (identity → identity of the source).
    QHash<QByteArray, QByteArray> m_written;
};
