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

#include <functional>
#include <memory>
#include <optional>

class OutputNaming;
class QProcess;

// The ffmpeg arguments for converting `source` into `output` with `preset`, keeping the audio
// stream `audioStream` (its number among the source's audio streams), or no audio at all when
// there is none to keep; adapted to what the probe found in the source (TranscodePlan). Without
// `info` (or for a plain source) they are the preset's options unchanged.
QStringList ffmpegArguments(const QString &source, const QString &output, const Preset &preset,
                            std::optional<qint64> audioStream, const MediaInfo &info = MediaInfo());

// `program` and `arguments` as one line a POSIX shell runs unchanged: each word that holds
// anything but letters, digits and -_./:=+,@% is put in single quotes.
QString shellCommandLine(const QString &program, const QStringList &arguments);

// One conversion of one job by one ffmpeg process: finding ffmpeg, probing a source not yet
// known, deciding the destination (through OutputNaming), the hidden temporary file ffmpeg
// writes, reading its progress report and error text, stopping it, and the final move. It writes
// the job's progress, speed and info as they come; where the job stands (its state and message)
// and the log are the queue's, which learns them from `began` and the typed `finished`.
// Lives on the main thread.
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
    // Asks ffmpeg to end; one that has not ended after the grace period is killed.
    void stop();
    // Ends ffmpeg now and waits for it, removing its unfinished output: for the way out.
    // `finished` is not sent.
    void abort();

    // How long a stopped ffmpeg may take to exit before it is killed.
    static constexpr int stopGraceMs = 5000;

    // The hidden name ffmpeg writes under: short whatever the destination's length, so that it
    // fits where the destination fits.
    static QByteArray temporaryName(const QString &ext);
    static bool isTemporaryName(const QByteArray &name);

    // The texts of failures found before ffmpeg runs.
    static QString notRegularText();
    static QString noVideoText();
    static QString noAudioText();
    // The failure of a source that changed (size, modification time or the file itself) while
    // ffmpeg read it: a download or copy still in progress, or a file overwritten meanwhile.
    static QString sourceChangedText(const QString &sourceName);

signals:
    // ffmpeg is about to start writing `destination`.
    void began(const QByteArray &destination);
    void finished(const ConversionRun::Result &result);

private:
    void prepared(const std::optional<QString> &ffmpeg, Files::Kind kind,
                  const std::optional<MediaInfo> &info);
    void launch(const QString &ffmpeg);
    void readOutput();
    void handleLine(const QByteArray &line);
    void processEnded(int exitCode, bool crashed);
    void launchFailed();
    void complete();
    void finish(Result result);
    void fail(const QString &message, bool logged);
    void sweepLeftovers(const QByteArray &folder) const;
    bool sourceChanged() const;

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
    std::unique_ptr<Files::ArgumentPath> m_sourceArgument;
    std::unique_ptr<Files::ArgumentPath> m_folderArgument;
    Files::LockedFile m_lock;
    QByteArray m_destination;                   // native path of the output
    bool m_replaces = false;                    // the destination is this source's own earlier output
    std::optional<SourceStamp> m_replacedStamp; // that output, as it was when it was chosen
    bool m_writing = false;                     // the destination is recorded as being written by this window
    bool m_newWrittenEntry = false;
    std::optional<qint64> m_audioStream;
    QByteArray m_temporary;  // native path of the file ffmpeg writes
    QString m_temporaryText; // the same as ffmpeg was given it
    double m_duration = 0;
    std::optional<SourceStamp> m_sourceStamp;
    ErrorTail m_tail;
    bool m_finished = false;
};

Q_DECLARE_METATYPE(ConversionRun::Result)
