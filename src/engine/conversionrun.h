#pragma once

#include "files.h"
#include "heldfile.h"
#include "job.h"
#include "outputcommit.h"
#include "outputplacement.h"
#include "preset.h"
#include "runfiles.h"
#include "shellcommandline.h"
#include "temporaryoutput.h"
#include "trackchoice.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class FfmpegProcess;
class OutputNaming;
class ReturnPoint;
class RunPhase;
namespace Files {
class ArgumentPath;
}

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
// Scheduling::volumePool(): OutputPlacement before ffmpeg, OutputCommit after it.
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
    // Asks ffmpeg to end; one that has not ended after the grace period is killed. One that
    // cannot die yet (it waits in the kernel on a volume that does not answer) is let go in the
    // background and the run ends, cancelled: stopAnswerMs after the stop when it is seen waiting
    // so, stopKilledWaitMs after the kill whatever it does. Before ffmpeg runs (a
    // source or a folder that does not answer) the run ends at once, unstarted; while the output
    // is flushed, at once, cancelled (the flush goes on in the background and the file is
    // removed). Only the final move itself, once begun, is not stopped.
    void stop();
    // Ends ffmpeg now and waits for it (at most quitWaitMs, then quitKilledWaitMs after the kill;
    // one that has not ended then is left to end by itself), removing its unfinished output in
    // the background and waiting for that and for a saving step already under way at most
    // quitRemoveMs (what remains then is swept by a later run): for the way out. A final move
    // that has begun is not stopped, and its file is not touched. `finished` is not sent.
    void abort();

    // How long a stopped ffmpeg may take to exit before it is killed.
    static constexpr int stopGraceMs = 5000;
    // How long the user waits on a stopped ffmpeg that waits in the kernel, and on a killed one.
    static constexpr int stopAnswerMs = 1500;
    static constexpr int stopKilledWaitMs = 1000;
    // On the way out: for ffmpeg to exit after the request, then after the kill.
    static constexpr int quitWaitMs = 2000;
    static constexpr int quitKilledWaitMs = 1000;
    static constexpr int quitRemoveMs = 1500;
    // How long a run that did not finish waits for its hidden file's removal before telling its end.
    static constexpr int removeWaitMs = 1000;

    // Test seam: called on the volume thread with the path of each file flushed (the output
    // before it takes its name, then its folder), before the flush.
    static void setFlushObserverForTesting(std::function<void(const QByteArray &)> observer)
    {
        OutputCommit::setFlushObserverForTesting(std::move(observer));
    }

    // True for the name of a hidden file ffmpeg writes under (TemporaryOutput).
    static bool isTemporaryName(const QByteArray &name) { return TemporaryOutput::isName(name); }

    // The texts of failures found before ffmpeg runs.
    static QString notRegularText();
    static QString noVideoText();
    static QString noAudioText();
    // The run's probe gave no answer: the job fails rather than being converted blind.
    static QString probeFailedText(const QString &why);
    // The failure of a source that changed (size or modification time of the file ffmpeg read)
    // while ffmpeg read it: a download or copy still in progress, or a file overwritten meanwhile.
    static QString sourceChangedText(const QString &sourceName);
    // The failure of an output that would pass the largest file of a FAT volume.
    static QString fatLimitText(const QString &outputName);
    // ffmpeg ended by a signal other than the user's stop: "ffmpeg прерван сигналом SIGSEGV".
    static QString signalText(int signal);
    // The pre-flight failures of a rate-capped preset: the estimate passes the free space.
    static QString noRoomText(qint64 estimate, qint64 free);

signals:
    // ffmpeg is about to start writing `destination`.
    void began(const QByteArray &destination);
    // ffmpeg has finished; the output is read back and flushed before it takes its name.
    void saving();
    void finished(const ConversionRun::Result &result);

private:
    struct Preparation;
    void prepared(const Preparation &p);
    void placed(const OutputPlacement &placement);
    void launch();
    void giveUpOnProcess();
    void processEnded(int exitCode, bool crashed);
    // Ends the run on the volume thread (OutputCommit): fails with `failure` when there is one,
    // else reads the output back, flushes it and moves it to its name.
    void complete(const QString &failure, bool sizeLimit);
    void completed(const OutputCommit::Result &commit);
    void finish(Result result);
    void report(const Result &result);
    void fail(const QString &message, bool logged);

    std::shared_ptr<Job> m_job;
    Settings m_settings;
    OutputNaming &m_naming;
    std::function<bool()> m_mayGoOn;
    std::function<bool()> m_stopRequested;

    QString m_ffmpeg;
    FfmpegProcess *m_process = nullptr;
    OutputPlacement m_placement; // where the output goes, and what ffmpeg is given
    RunFiles m_files; // the file ffmpeg writes, until it has its name; the source as ffmpeg opened it
    std::shared_ptr<RunPhase> m_phase;
    // Where the run's work on the volume answers: closed when the run goes, so that an answer
    // that comes later is dropped (the work holds it, never the run).
    std::shared_ptr<ReturnPoint> m_point;
    QTimer m_giveUp; // a stop that ffmpeg has not answered
    QElapsedTimer m_stopClock;
    QByteArray m_destination; // native path of the output
    bool m_writing = false;   // the destination is recorded as being written by this window
    bool m_newWrittenEntry = false;
    std::optional<qint64> m_audioStream;
    QString m_temporaryText;  // the file ffmpeg writes, as ffmpeg was given it
    bool m_preparing = false; // finding ffmpeg, probing, placing the output
    bool m_completing = false;
    bool m_finished = false;
    bool m_reported = false; // `finished` was emitted
    bool m_aborted = false;
};

Q_DECLARE_METATYPE(ConversionRun::Result)
