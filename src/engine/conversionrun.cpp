#include "conversionrun.h"

#include "enginelog.h"
#include "ffmpegprocess.h"
#include "outputestimate.h"
#include "outputplacement.h"
#include "returnpoint.h"
#include "runphase.h"
#include "temporaryoutput.h"
#include "transcodeplan.h"

#include "argumentpath.h"
#include "nativeurl.h"
#include "numbers.h"
#include "outputnaming.h"
#include "scheduling.h"
#include "tools.h"

#include <QFile>
#include <QtConcurrent/qtconcurrenttask.h>

#include <cstring>

namespace {

// The run's own background work and the ffmpeg lookup go ahead of the probes of new jobs.
constexpr int runPriority = 1;

// Runs `work` on the volume threads, ahead of the probes of new jobs.
template <typename F> auto onVolume(F &&work)
{
    return QtConcurrent::task(std::forward<F>(work))
        .onThreadPool(Scheduling::volumePool())
        .withPriority(runPriority)
        .spawn();
}

} // namespace

// What the run learns on the volume before it places its output.
struct ConversionRun::Preparation
{
    std::optional<QString> ffmpeg;
    Files::Kind kind = Files::Kind::Missing;
    std::optional<MediaInfo> info;
    QString probeFailure; // the probe was made and gave no answer: why
};

QStringList ffmpegArguments(const QString &source, const QString &output, const Preset &preset,
                            std::optional<qint64> audioStream, const MediaInfo &info)
{
    return TranscodePlan::arguments(source, output, preset, info, audioStream);
}

ConversionRun::ConversionRun(std::shared_ptr<Job> job, Settings settings, OutputNaming &naming,
                             std::function<bool()> mayGoOn, std::function<bool()> stopRequested,
                             QObject *parent)
    : QObject(parent), m_job(std::move(job)), m_settings(std::move(settings)), m_naming(naming),
      m_mayGoOn(std::move(mayGoOn)), m_stopRequested(std::move(stopRequested)), m_point(ReturnPoint::open())
{
    m_giveUp.setSingleShot(true);
    connect(&m_giveUp, &QTimer::timeout, this, &ConversionRun::giveUpOnProcess);
}

ConversionRun::~ConversionRun()
{
    abort();
    // The run's work on the volume may still be under way: its answers are dropped from now on.
    m_point->close();
}

QString ConversionRun::notRegularText()
{
    return QStringLiteral("не обычный файл: канал, устройство или сокет");
}

QString ConversionRun::noVideoText()
{
    return QStringLiteral("в файле нет видео");
}

QString ConversionRun::probeFailedText(const QString &why)
{
    return QStringLiteral("не удалось прочитать сведения о файле: ") + why;
}

QString ConversionRun::noAudioText()
{
    return QStringLiteral("в файле нет звука");
}

QString ConversionRun::sourceChangedText(const QString &sourceName)
{
    return QStringLiteral("файл изменился во время конвертации: ") + sourceName;
}

QString ConversionRun::fatLimitText(const QString &outputName)
{
    return QStringLiteral("файл больше 4 ГБ — предел FAT32: ") + outputName;
}

QString ConversionRun::signalText(int signal)
{
    const char *name = ::sigabbrev_np(signal);
    return QStringLiteral("ffmpeg прерван сигналом ") +
           (name ? QStringLiteral("SIG") + QString::fromLatin1(name) : QString::number(signal));
}

QString ConversionRun::noRoomText(qint64 estimate, qint64 free)
{
    return QStringLiteral("не хватит места: нужно до ") + Numbers::byteSize(estimate) +
           QStringLiteral(", свободно ") + Numbers::byteSize(free);
}

void ConversionRun::start()
{
    // Finding ffmpeg may ask the login shell and a probe may take seconds: both run in the
    // background, and the run goes on on the main thread when they have answered (unless the run
    // is gone by then). A source on a volume that does not answer holds only that thread.
    const QByteArray source = m_job->nativePath();
    const bool needsProbe = m_job->info().duration == 0;
    m_phase = std::make_shared<RunPhase>();
    m_preparing = true;
    ReturnPoint::when(onVolume([source, needsProbe, phase = m_phase] {
                          Preparation p;
                          p.ffmpeg = Tools::ffmpeg();
                          p.kind = Files::kind(source);
                          // A FIFO or a device would hold ffprobe until its time bound: never probed.
                          // The conversion is planned by this probe: at the window's priority, as
                          // long as it takes (a stop ends it).
                          if (p.ffmpeg && needsProbe && p.kind == Files::Kind::Regular)
                              p.info = MediaInfo::probeForRun(
                                  source, [phase] { return phase->isCancelled(); }, &p.probeFailure);
                          return p;
                      }),
                      m_point, [this](const Preparation &p) { prepared(p); });
}

void ConversionRun::prepared(const Preparation &p)
{
    if (m_finished)
        return;
    if (!p.ffmpeg) {
        fail(QStringLiteral("ffmpeg не найден"), false);
        return;
    }
    if (p.info)
        m_job->setInfo(*p.info);
    if (!m_mayGoOn()) {
        finish({});
        return;
    }
    if (p.kind == Files::Kind::Other) {
        fail(notRegularText(), false);
        return;
    }
    // Never converted blind: without the source's facts the output could be planned wrong (a
    // picture enlarged, squeezed or left combed) and a source cut short could not be told.
    if (!p.info && !p.probeFailure.isEmpty()) {
        fail(probeFailedText(p.probeFailure), false);
        return;
    }
    const std::optional<QString> &ffmpeg = p.ffmpeg;

    // What the source holds decides what can be made of it.
    const MediaInfo &known = m_job->info();
    const TranscodePlan::Streams streams =
        TranscodePlan::streams(m_settings.preset, known, m_settings.trackChoice);
    if (streams.lack != TranscodePlan::Streams::Lack::Nothing) {
        fail(streams.lack == TranscodePlan::Streams::Lack::Video ? noVideoText() : noAudioText(), false);
        return;
    }
    m_audioStream = streams.audioStream;
    m_ffmpeg = *ffmpeg;

    // The name, the folder, the hidden file and the source's descriptor: all on the volume thread,
    // from a copy of this window's records of what it has written.
    OutputPlacement::Request request;
    request.source = m_job->nativePath();
    request.preset = m_settings.preset;
    request.outputDirectory = m_settings.outputDirectory;
    request.estimate =
        OutputEstimate::maxOutputBytes(m_settings.preset, known.duration, m_audioStream.has_value());
    const auto letGo = [](const OutputPlacement &p) {
        // Not the run's any more (stopped meanwhile, or gone): the hidden file is removed and the
        // source closed on the volume thread; whoever drops the last reference then finds nothing
        // left to do.
        if (p.temporary || p.source)
            Scheduling::volumePool().start([t = p.temporary, s = p.source] {
                if (t)
                    t->discard();
                if (s)
                    s->close();
            });
    };
    ReturnPoint::when(
        onVolume([naming = OutputNaming(m_naming), request, phase = m_phase] {
            return OutputPlacement::make(naming, request, *phase);
        }),
        m_point,
        [this, letGo](const OutputPlacement &p) {
            m_preparing = false;
            if (m_finished) {
                letGo(p);
                return;
            }
            placed(p);
        },
        letGo);
}

void ConversionRun::placed(const OutputPlacement &p)
{
    m_files.hold(p.temporary, p.source);
    if (!p.failure.isEmpty()) {
        fail(p.failure, false);
        return;
    }
    // Asked again once the output is placed: a job taken out of the list meanwhile (its
    // departure already told) is not converted, and nothing says it started.
    if (!m_mayGoOn()) {
        qCInfo(runLog).noquote().nospace() << "run " << m_job->name() << ": left the list before ffmpeg started";
        finish({});
        return;
    }
    m_placement = p;
    m_placement.temporary.reset(); // held by m_files alone, so that they are let go on the volume
    m_placement.source.reset();
    m_destination = p.destination.path;
    m_files.sweep(NativeUrl::folder(m_destination));
    m_newWrittenEntry = m_naming.beginWriting(m_destination, m_job->nativePath(), m_settings.preset.id);
    m_writing = true;
    emit began(m_destination);
    launch();
}

void ConversionRun::launch()
{
    m_temporaryText = m_placement.folderArgument->text() + QLatin1Char('/') +
                      QFile::decodeName(m_files.temporary()->name());
    const QStringList arguments = ffmpegArguments(m_placement.sourceArgument->text(), m_temporaryText,
                                                  m_settings.preset, m_audioStream, m_job->info());
    // The command as a user would run it: writing the output under its final name (ffmpeg itself
    // writes the hidden file that becomes it).
    const QString finalText = m_placement.folderArgument->text() + QLatin1Char('/') +
                              QFile::decodeName(NativeUrl::fileName(m_destination));
    const QString commandLine = shellCommandLine(
        m_ffmpeg, ffmpegArguments(m_placement.sourceArgument->text(), finalText, m_settings.preset,
                                  m_audioStream, m_job->info()));
    qCInfo(runLog).noquote().nospace() << "run " << m_job->name() << ": command line: " << commandLine;
    // What the details view of a failed job shows: the command line as run, and (at the end) the error lines.
    m_job->setErrorLines({});
    m_job->setCommandLine(commandLine);

    m_process =
        new FfmpegProcess(m_ffmpeg, arguments, FfmpegReport(m_job->info().duration, m_temporaryText), this);
    connect(m_process, &FfmpegProcess::progressed, this, [this](double p) { m_job->setProgress(p); });
    connect(m_process, &FfmpegProcess::speedChanged, this, [this](const QString &s) { m_job->setSpeed(s); });
    connect(m_process, &FfmpegProcess::exited, this, &ConversionRun::processEnded);
    connect(m_process, &FfmpegProcess::failedToStart, this, [this](const QString &message) {
        if (m_finished)
            return;
        qCInfo(runLog).noquote().nospace()
            << "run " << m_job->name() << ": ffmpeg did not start: " << message;
        fail(message, false);
    });
    m_process->start();
}

void ConversionRun::stop()
{
    if (m_finished)
        return;
    if (m_process && m_process->isRunning()) {
        m_process->stop(stopGraceMs);
        // One that cannot die yet (waiting in the kernel on a volume that does not answer) does
        // not hold the user: the job ends soon all the same.
        if (!m_stopClock.isValid()) {
            m_stopClock.start();
            m_giveUp.start(stopAnswerMs);
        }
        return;
    }
    if (m_preparing) {
        // Waiting on the source or the output's folder: not started; the batch cancels it.
        m_phase->cancel();
        qCInfo(runLog).noquote().nospace() << "run " << m_job->name() << ": stopped before ffmpeg started";
        finish({});
        return;
    }
    if (m_completing && m_phase->cancelBeforeCommit()) {
        qCInfo(runLog).noquote().nospace() << "run " << m_job->name() << ": stopped while saving";
        Result result;
        result.outcome = Outcome::Cancelled;
        finish(result);
    }
}

void ConversionRun::giveUpOnProcess()
{
    if (m_finished || !m_process || !m_process->isRunning())
        return;
    // One that only ignores the request is killed after the grace period and ends then; one that
    // waits in the kernel ends when its volume answers, which may be never.
    const qint64 last = stopGraceMs + stopKilledWaitMs;
    if (!m_process->isStuck() && m_stopClock.elapsed() < last) {
        m_giveUp.start(int(qMax<qint64>(stopAnswerMs, last - m_stopClock.elapsed())));
        return;
    }
    qCInfo(runLog).noquote().nospace() << "run " << m_job->name()
                                       << ": ffmpeg has not ended since the stop: let go in the background";
    m_process->disconnect(this);
    m_process->letGo(); // killed when the grace period is over, deleted once it has ended
    m_process = nullptr;
    Result result;
    result.outcome = Outcome::Cancelled;
    finish(result);
}

void ConversionRun::abort()
{
    m_reported = true; // on the way out nothing more is told, also of a run already ending
    if (m_aborted)
        return; // the waits below are made once
    m_aborted = true;
    m_giveUp.stop();
    if (!m_finished) {
        m_finished = true;
        qCInfo(runLog).noquote().nospace() << "run " << m_job->name() << ": verdict: abandoned on the way out";
        // A saving step whose final move has begun is not cancelled: it completes (or fails)
        // on its own, and nothing here touches its files.
        if (m_phase)
            m_phase->cancelBeforeCommit();
    }
    if (m_process) {
        m_process->disconnect(this);
        // An ffmpeg that cannot die yet is left to end by itself (it was killed).
        if (!m_process->end(quitWaitMs, quitKilledWaitMs)) {
            qCInfo(runLog).noquote().nospace() << "run " << m_job->name() << ": ffmpeg left, not ended";
            m_process->letGo();
            m_process = nullptr;
        }
    }
    // The unfinished output is removed and the saving step waited for, a bounded time: a volume
    // that does not answer keeps the hidden file for a later run's sweep.
    m_files.releaseWaiting(quitRemoveMs);
}

void ConversionRun::processEnded(int exitCode, bool crashed)
{
    if (!m_process || m_finished)
        return;
    qCInfo(runLog).noquote().nospace() << "run " << m_job->name() << ": ffmpeg "
                                       << (crashed ? "ended by signal " : "exited with status ") << exitCode;
    if ((crashed || exitCode != 0) && m_stopRequested()) {
        Result result;
        result.outcome = Outcome::Cancelled;
        finish(result);
        return;
    }
    const FfmpegReport::Names names{
        QFile::decodeName(m_job->nativePath()), m_placement.sourceArgument->text(), m_job->name(),
        QFile::decodeName(m_destination), QFile::decodeName(NativeUrl::fileName(m_destination))};
    if (!crashed && exitCode == 0) {
        // Its error lines first, then the file itself, read back.
        const FfmpegReport::Failure failure = m_process->report().afterCleanExit(names);
        // What ffmpeg said also when it exited 0: a source cut short is told only there.
        m_job->setErrorLines(m_process->report().shownLines(names));
        if (failure.message.isEmpty()) {
            m_job->setSaving(true);
            emit saving();
        }
        complete(failure.message, failure.sizeLimit);
        return;
    }
    QStringList lines;
    const FfmpegReport::Failure failure =
        m_process->report().afterFailedExit(exitCode, crashed, names, &lines);
    m_job->setErrorLines(lines);
    complete(failure.message, failure.sizeLimit);
}

void ConversionRun::complete(const QString &failure, bool sizeLimit)
{
    m_completing = true;
    OutputCommit::Request request;
    request.failure = failure;
    request.sizeLimit = sizeLimit;
    request.source = m_job->nativePath();
    request.sourceName = m_job->name();
    request.preset = m_settings.preset;
    request.outputDirectory = m_settings.outputDirectory;
    request.expected = OutputCheck::expectation(m_job->info(), m_settings.preset.hasVideo, m_audioStream);
    request.destination = m_placement.destination.path;
    request.replaces = m_placement.destination.replaces;
    request.replacedStamp = m_placement.replacedStamp;
    // From here the saving step alone holds the hidden file and the source: a stop or the way out
    // asks it, through the run's phase, and never lets go of them itself.
    m_files.handOver(&request.temporary, &request.sourceFile);
    request.sourceStamp = m_placement.sourceStamp;
    auto commit = onVolume([commit = OutputCommit(m_naming, std::move(request), m_phase)]() mutable {
        return commit.run();
    });
    m_files.follow(commit.then(QtFuture::Launch::Sync, [](const OutputCommit::Result &) {}));
    ReturnPoint::when(commit, m_point, [this](const OutputCommit::Result &c) { completed(c); });
}

void ConversionRun::completed(const OutputCommit::Result &c)
{
    m_completing = false;
    if (m_finished)
        return;
    m_job->setSaving(false);
    if (c.ending == OutputCommit::Ending::Cancelled) {
        Result result;
        result.outcome = Outcome::Cancelled;
        finish(result);
        return;
    }
    if (c.ending != OutputCommit::Ending::Saved) {
        fail(c.message, true);
        return;
    }
    if (c.destination != m_destination) {
        m_naming.endWriting(m_destination, false, m_newWrittenEntry, std::nullopt);
        m_destination = c.destination;
        m_newWrittenEntry = m_naming.beginWriting(m_destination, m_job->nativePath(), m_settings.preset.id);
    }
    m_writing = false;
    m_naming.endWriting(m_destination, true, m_newWrittenEntry, c.file);
    Result result;
    result.outcome = Outcome::Done;
    result.destination = m_destination;
    result.outputSize = c.size;
    finish(result);
}

void ConversionRun::fail(const QString &message, bool logged)
{
    if (m_writing)
        m_naming.endWriting(m_destination, false, m_newWrittenEntry, std::nullopt);
    m_writing = false;
    Result result;
    result.outcome = Outcome::Failed;
    result.message = message;
    result.logged = logged;
    finish(result);
}

void ConversionRun::finish(Result result)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_phase && result.outcome != Outcome::Done)
        m_phase->cancel();
    m_job->setSaving(false);
    m_giveUp.stop();
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->isRunning()) {
            m_process->letGo(); // never waited for on this thread
        } else {
            // It may be the sender of the signal being handled.
            m_process->deleteLater();
        }
        m_process = nullptr;
    }
    static const char *const outcomes[] = {"not started", "done", "failed", "cancelled"};
    const QString detail = result.message + QFile::decodeName(result.destination); // one of them, or none
    qCInfo(runLog).noquote().nospace()
        << "run " << m_job->name() << ": verdict: " << outcomes[int(result.outcome)]
        << (detail.isEmpty() ? "" : " — ") << detail;
    // The end is told once the run's own work on the volume is over: a run that did not finish,
    // once its hidden file is gone, so the row's verdict never stands beside a leftover; any run,
    // once the sweep of leftovers is over. A volume that does not answer delays that a bounded
    // time, and what it keeps is left for a later sweep.
    const bool waits =
        m_files.settle(result.outcome != Outcome::Done, m_point, [this, result] { report(result); });
    m_files.release();
    if (waits)
        QTimer::singleShot(removeWaitMs, this, [this, result] { report(result); });
    else
        report(result);
}

void ConversionRun::report(const Result &result)
{
    if (m_reported)
        return;
    m_reported = true;
    emit finished(result);
}
