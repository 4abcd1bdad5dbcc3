#pragma once

#include "errortail.h"
#include "files.h"
#include "job.h"
#include "preset.h"
#include "trackchoice.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QLoggingCategory>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class OutputNaming;
class QProcess;

// Each run's command line, exit status and verdict: off unless enabled
// (QT_LOGGING_RULES="tarnel.run.info=true").
Q_DECLARE_LOGGING_CATEGORY(runLog)

// The ffmpeg arguments for converting `source` into `output` with `preset`, keeping the audio
// stream `audioStream` (its number among the source's audio streams), or no audio at all when
// there is none to keep; adapted to what the probe found in the source (TranscodePlan). Without
// `info` (or for a plain source) they are the preset's options unchanged.
QStringList ffmpegArguments(const QString &source, const QString &output, const Preset &preset,
                            std::optional<qint64> audioStream, const MediaInfo &info = MediaInfo());

// One conversion of one job by one ffmpeg process: finding ffmpeg, probing a source not yet
// known, deciding the destination (through OutputNaming), the hidden temporary file ffmpeg
// writes, reading its progress report and error text, stopping it, reading the output back,
// flushing it to the disk, and the final move. It writes the job's progress, speed and info as
// they come; where the job stands (its state and message) and the log are the queue's, which
// learns them from `began`, `saving` and the typed `finished`.
// Lives on the main thread, which it never holds on a volume: every file-system call of the run
// (folders, names, the temporary file, the read-back, the flush, the move) is made on
// Scheduling::volumePool().
class ConversionRun : public QObject
{
    Q_OBJECT

public:
    // What the queue's settings were when the job started.
    struct Settings
    {
        Preset preset;
        TrackChoice trackChoice = TrackChoice::First;
        QByteArray outputDirectory; // native path; empty: the default folder beside the source
    };

    enum class Outcome {
        NotStarted, // the job left the list or a stop came before ffmpeg: it stays waiting
        Done,
        Failed,
        Cancelled,
    };
    struct Result
    {
        Outcome outcome = Outcome::NotStarted;
        QString message;        // Failed: why, in words the user reads
        bool logged = false;    // Failed: ffmpeg ran, so the log gets a line
        QByteArray destination; // Done: the output file
        qint64 outputSize = 0;  // Done
    };

    // `mayGoOn` is asked once ffmpeg has been found and the source probed: false ends the run
    // as NotStarted. `stopRequested` tells a stopped run from a failed one when ffmpeg exits.
    ConversionRun(std::shared_ptr<Job> job, Settings settings, OutputNaming &naming,
                  std::function<bool()> mayGoOn, std::function<bool()> stopRequested,
                  QObject *parent = nullptr);
    ~ConversionRun() override;

    const std::shared_ptr<Job> &job() const { return m_job; }

    // Begins; the answer comes through `finished` (never from within this call).
    void start();
    // Asks ffmpeg to end; one that has not ended after the grace period is killed. Before ffmpeg
    // runs (a source or a folder that does not answer) the run ends at once, unstarted; while the
    // output is flushed, at once, cancelled (the flush goes on in the background and the file is
    // removed). Only the final move itself, once begun, is not stopped.
    void stop();
    // Ends ffmpeg now and waits for it (at most quitWaitMs), removing its unfinished output in
    // the background (waiting for that at most quitRemoveMs; what remains then is swept by a
    // later run): for the way out. `finished` is not sent.
    void abort();

    // How long a stopped ffmpeg may take to exit before it is killed.
    static constexpr int stopGraceMs = 5000;
    // On the way out: for ffmpeg to exit after the request, then after the kill.
    static constexpr int quitWaitMs = 2000;
    static constexpr int quitKilledWaitMs = 1000;
    static constexpr int quitRemoveMs = 1000;

    // Test seam: called on the volume thread with the path of each file flushed (the output
    // before it takes its name, then its folder), before the flush.
    static void setFlushObserverForTesting(std::function<void(const QByteArray &)> observer);

    // The hidden name ffmpeg writes under: short whatever the destination's length, so that it
    // fits where the destination fits.
    static QByteArray temporaryName(const QString &ext);
    static bool isTemporaryName(const QByteArray &name);

    // The texts of failures found before ffmpeg runs.
    static QString notRegularText();
    static QString noVideoText();
    static QString noAudioText();
    // The failure of a source that changed (size or modification time of the file ffmpeg read)
    // while ffmpeg read it: a download or copy still in progress, or a file overwritten meanwhile.
    static QString sourceChangedText(const QString &sourceName);
    // The failure of an output that would pass the largest file of a FAT volume.
    static QString fatLimitText(const QString &outputName);
    // ffmpeg ended by a signal other than the user's stop: "ffmpeg прерван сигналом SIGSEGV".
    static QString signalText(int signal);
    // The pre-flight failures of a rate-capped preset: the estimate passes the free space.
    static QString noRoomText(qint64 estimate, qint64 free);

    // What the run has told the state of, shared with its work on the volume threads.
    enum Phase { Working, Cancelled, Committing };

signals:
    // ffmpeg is about to start writing `destination`.
    void began(const QByteArray &destination);
    // ffmpeg has finished; the output is read back and flushed before it takes its name.
    void saving();
    void finished(const ConversionRun::Result &result);

public:
    // The hidden file ffmpeg writes: removed (off the main thread) unless it took its name.
    struct Temporary;
    struct Placement;
    struct Completion;

private:
    void prepared(const std::optional<QString> &ffmpeg, Files::Kind kind,
                  const std::optional<MediaInfo> &info);
    void placed(const Placement &placement);
    void launch(const QString &ffmpeg);
    void readOutput();
    void handleLine(const QByteArray &line);
    void processEnded(int exitCode, bool crashed);
    void launchFailed();
    void completeExited();
    // Ends the run on the volume thread: judges the source by the file ffmpeg read, then fails
    // with `failure` when there is one, else reads the output back, flushes it and moves it.
    void complete(QString failure, bool sizeLimit);
    void completed(const Completion &completion);
    void finish(Result result);
    void fail(const QString &message, bool logged);
    void sweepLeftovers(const QByteArray &folder) const;
    void discardTemporary();

    // What identifies a file's content cheaply: the source's is compared before and after ffmpeg
    // reads it, the replaced output's before and after ffmpeg writes.
    struct SourceStamp
    {
        qint64 size = 0;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        quint64 device = 0;
        friend bool operator==(const SourceStamp &, const SourceStamp &) = default;
    };
    static std::optional<SourceStamp> stampOf(const QByteArray &path);

    std::shared_ptr<Job> m_job;
    Settings m_settings;
    OutputNaming &m_naming;
    std::function<bool()> m_mayGoOn;
    std::function<bool()> m_stopRequested;

    QString m_ffmpeg;
    QProcess *m_process = nullptr;
    QTimer m_killTimer;
    std::shared_ptr<Files::ArgumentPath> m_sourceArgument;
    std::shared_ptr<Files::ArgumentPath> m_folderArgument;
    std::shared_ptr<Temporary> m_temporary;        // the file ffmpeg writes, until it has its name
    std::shared_ptr<Files::HeldFile> m_sourceFile; // the source as ffmpeg opened it
    std::optional<Files::HeldFile::Stamp> m_sourceStamp;
    std::shared_ptr<std::atomic_int> m_phase;
    QByteArray m_destination;                   // native path of the output
    bool m_replaces = false;                    // the destination is this source's own earlier output
    std::optional<SourceStamp> m_replacedStamp; // that output, as it was when it was chosen
    bool m_writing = false;                     // the destination is recorded as being written by this window
    bool m_newWrittenEntry = false;
    std::optional<qint64> m_audioStream;
    QString m_temporaryText; // the file ffmpeg writes, as ffmpeg was given it
    QStringList m_arguments;
    double m_duration = 0;
    ErrorTail m_tail;
    QStringList m_ioFindings; // error lines that name a read or write failure, oldest first
    bool m_preparing = false; // finding ffmpeg, probing, placing the output
    bool m_completing = false;
    bool m_finished = false;
};

Q_DECLARE_METATYPE(ConversionRun::Result)
