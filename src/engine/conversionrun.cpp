#include "conversionrun.h"

#include "failuremessage.h"
#include "ffmpegerrors.h"
#include "outputcheck.h"
#include "outputestimate.h"
#include "transcodeplan.h"

#include "nativeurl.h"
#include "numbers.h"
#include "outputnaming.h"
#include "process.h"
#include "scheduling.h"
#include "tools.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtConcurrent/qtconcurrenttask.h>

#include <QLocale>
#include <QMutex>
#include <QSemaphore>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(runLog, "tarnel.run", QtWarningMsg)

namespace {

// The run's own background work and the ffmpeg lookup go ahead of the probes of new jobs.
constexpr int runPriority = 1;

// A temporary file untouched for this long and held by nobody is a leftover of a program that
// was killed; a younger one may belong to a run that has made it and not yet locked it.
constexpr double leftoverAgeSeconds = 5;

bool isProgressKey(QByteArrayView key)
{
    if (key.isEmpty())
        return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

const QByteArray temporaryPrefix = QByteArrayLiteral(".tarnel-");
constexpr int temporaryRandomLength = 6;

struct Preparation
{
    std::optional<QString> ffmpeg;
    Files::Kind kind = Files::Kind::Missing;
    std::optional<MediaInfo> info;
};

QMutex flushObserverLock;
std::function<void(const QByteArray &)> flushObserver;

void observeFlush(const QByteArray &path)
{
    QMutexLocker locker(&flushObserverLock);
    if (flushObserver)
        flushObserver(path);
}

// The output as ffprobe reads it back: at the window's own priority (the user waits on it, and a
// machine busy with other work must not make a good output fail), with a generous bound; none when
// ffprobe gave no answer.
constexpr std::chrono::seconds readBackTimeout{60};

std::optional<MediaInfo> readBack(const QByteArray &path)
{
    const std::optional<QString> ffprobe = Tools::ffprobe();
    if (!ffprobe)
        return std::nullopt;
    const Files::ArgumentPath argument(path);
    const ProcessResult result = Processes::run(*ffprobe, MediaInfo::probeArguments(argument.text()),
                                                readBackTimeout, Processes::Priority::Normal);
    if (!result.started || result.timedOut || result.abandoned)
        return std::nullopt;
    return MediaInfo::fromJson(result.standardOutput);
}

QString quoted(const QStringList &arguments)
{
    QStringList parts;
    for (const QString &a : arguments)
        parts.append(a.contains(QLatin1Char(' ')) || a.isEmpty() ? QLatin1Char('\'') + a + QLatin1Char('\'')
                                                                 : a);
    return parts.join(QLatin1Char(' '));
}

// How long the output of the kept streams should last: from the earliest start to the latest end
// of the picture and the one sound kept (a longer second sound track or subtitle stream makes the
// container longer than that). The container's figure where a kept stream has no duration of its own.
double keptSeconds(const MediaInfo &info, bool video, std::optional<qint64> audioStream)
{
    std::optional<double> start;
    std::optional<double> end;
    const auto keep = [&](std::optional<double> from, std::optional<double> seconds) {
        if (!seconds)
            return false;
        const double s = from.value_or(0);
        start = start ? qMin(*start, s) : s;
        end = end ? qMax(*end, s + *seconds) : s + *seconds;
        return true;
    };
    if (video && !keep(info.videoStart, info.videoDuration))
        return info.duration;
    if (audioStream) {
        const auto track = std::find_if(info.tracks.cbegin(), info.tracks.cend(),
                                        [&](const AudioTrack &t) { return t.id == *audioStream; });
        if (track == info.tracks.cend() || !keep(track->startTime, track->duration))
            return info.duration;
    }
    return start && end ? qMin(*end - *start, info.duration > 0 ? info.duration : *end - *start) : info.duration;
}

bool knowsAnything(const MediaInfo &info)
{
    return info.duration > 0 || info.width > 0 || !info.videoCodec.isEmpty() || !info.tracks.isEmpty();
}

} // namespace

QStringList ffmpegArguments(const QString &source, const QString &output, const Preset &preset,
                            std::optional<qint64> audioStream, const MediaInfo &info)
{
    return TranscodePlan::arguments(source, output, preset, info, audioStream);
}

QString shellCommandLine(const QString &program, const QStringList &arguments)
{
    const auto quotedWord = [](const QString &word) -> QString {
        if (word.isEmpty())
            return QStringLiteral("''");
        const bool plain = std::all_of(word.begin(), word.end(), [](QChar c) {
            return (c.isLetterOrNumber() && c.unicode() < 128) || QStringLiteral("-_./:=+,@%").contains(c);
        });
        if (plain)
            return word;
        QString inner = word;
        inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        return QLatin1Char('\'') + inner + QLatin1Char('\'');
    };
    QStringList words{quotedWord(program)};
    for (const QString &argument : arguments)
        words << quotedWord(argument);
    return words.join(QLatin1Char(' '));
}

ConversionRun::ConversionRun(std::shared_ptr<Job> job, Settings settings, OutputNaming &naming,
                             std::function<bool()> mayGoOn, std::function<bool()> stopRequested,
                             QObject *parent)
    : QObject(parent), m_job(std::move(job)), m_settings(std::move(settings)), m_naming(naming),
      m_mayGoOn(std::move(mayGoOn)), m_stopRequested(std::move(stopRequested))
{
    m_killTimer.setSingleShot(true);
    m_killTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_killTimer, &QTimer::timeout, this, [this] {
        if (m_process)
            Processes::killGroup(*m_process);
    });
}

ConversionRun::~ConversionRun()
{
    abort();
}

QString ConversionRun::notRegularText()
{
    return QStringLiteral("не обычный файл: канал, устройство или сокет");
}

QString ConversionRun::noVideoText()
{
    return QStringLiteral("в файле нет видео");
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

void ConversionRun::setFlushObserverForTesting(std::function<void(const QByteArray &)> observer)
{
    QMutexLocker locker(&flushObserverLock);
    flushObserver = std::move(observer);
}

// The hidden file ffmpeg writes, with the lock that tells other programs it is in use and the
// folder it was made in (opened, so that it is removed from that folder even when the folder has
// been renamed since). Removed when the last holder lets go, unless it took its name.
struct ConversionRun::Temporary
{
    QByteArray path;
    QByteArray name;
    Files::LockedFile lock;
    int folder = -1;
    bool kept = false;

    ~Temporary() { discard(); }
    void discard()
    {
        if (!kept && !name.isEmpty()) {
            if (folder >= 0)
                ::unlinkat(folder, name.constData(), 0);
            else
                Files::remove(path);
        }
        kept = true;
        lock.close();
        if (folder >= 0)
            ::close(folder);
        folder = -1;
    }
};

// What the volume thread made ready for ffmpeg.
struct ConversionRun::Placement
{
    QString failure; // why the run cannot go on; empty when it can
    bool logged = false;
    OutputNaming::Destination destination;
    std::optional<ConversionRun::SourceStamp> replacedStamp;
    std::shared_ptr<Temporary> temporary;
    std::shared_ptr<Files::HeldFile> source;
    std::optional<Files::HeldFile::Stamp> sourceStamp;
    std::shared_ptr<Files::ArgumentPath> sourceArgument;
    std::shared_ptr<Files::ArgumentPath> folderArgument;
};

// How the volume thread ended the run after ffmpeg.
struct ConversionRun::Completion
{
    Outcome outcome = Outcome::Failed;
    QString message;
    QByteArray destination;
    bool replaces = false;
    qint64 size = 0;
    std::optional<Files::FileId> file;
};

std::optional<ConversionRun::SourceStamp> ConversionRun::stampOf(const QByteArray &path)
{
    struct stat st = {};
    if (::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return SourceStamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                       quint64(st.st_ino), quint64(st.st_dev)};
}

QByteArray ConversionRun::temporaryName(const QString &ext)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QByteArray name = temporaryPrefix;
    for (int i = 0; i < temporaryRandomLength; ++i)
        name += digits[QRandomGenerator::global()->bounded(36)];
    return name + '.' + ext.toUtf8();
}

bool ConversionRun::isTemporaryName(const QByteArray &name)
{
    if (!name.startsWith(temporaryPrefix))
        return false;
    const QByteArrayView rest = QByteArrayView(name).sliced(temporaryPrefix.size());
    if (rest.size() < temporaryRandomLength + 2 || rest.at(temporaryRandomLength) != '.')
        return false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (i == temporaryRandomLength)
            continue;
        const char c = rest.at(i);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

void ConversionRun::start()
{
    // Finding ffmpeg may ask the login shell and a probe may take seconds: both run in the
    // background, and the run goes on on the main thread when they have answered (unless the run
    // is gone by then). A source on a volume that does not answer holds only that thread.
    const QByteArray source = m_job->nativePath();
    const bool needsProbe = m_job->info().duration == 0;
    m_phase = std::make_shared<std::atomic_int>(Working);
    m_preparing = true;
    QtConcurrent::task([source, needsProbe] {
        Preparation p;
        p.ffmpeg = Tools::ffmpeg();
        p.kind = Files::kind(source);
        // A FIFO or a device would hold ffprobe until its time bound: never probed.
        if (p.ffmpeg && needsProbe && p.kind == Files::Kind::Regular)
            p.info = MediaInfo::probe(source);
        return p;
    })
        .onThreadPool(Scheduling::volumePool())
        .withPriority(runPriority)
        .spawn()
        .then(this, [this](const Preparation &p) { prepared(p.ffmpeg, p.kind, p.info); });
}

void ConversionRun::prepared(const std::optional<QString> &ffmpeg, Files::Kind kind,
                             const std::optional<MediaInfo> &info)
{
    if (m_finished)
        return;
    if (!ffmpeg) {
        fail(QStringLiteral("ffmpeg не найден"), false);
        return;
    }
    if (info)
        m_job->setInfo(*info);
    if (!m_mayGoOn()) {
        finish({});
        return;
    }
    const QByteArray source = m_job->nativePath();
    if (kind == Files::Kind::Other) {
        fail(notRegularText(), false);
        return;
    }

    // What the source holds decides what can be made of it; a source the probe could not read
    // at all is left to ffmpeg.
    const MediaInfo &known = m_job->info();
    const bool hasVideo = known.width > 0 || !known.videoCodec.isEmpty();
    const bool hasAudio = !known.tracks.isEmpty();
    std::optional<qint64> audioStream = TrackChoices::index(m_settings.trackChoice, known.tracks);
    if (knowsAnything(known)) {
        if (m_settings.preset.hasVideo && !hasVideo) {
            fail(noVideoText(), false);
            return;
        }
        if (!m_settings.preset.hasVideo && !hasAudio) {
            fail(noAudioText(), false);
            return;
        }
        if (!hasAudio)
            audioStream.reset(); // the picture alone
    }
    m_audioStream = audioStream;
    m_ffmpeg = *ffmpeg;

    // The name, the folder, the hidden file and the source's descriptor: all on the volume thread,
    // from a copy of this window's records of what it has written.
    const OutputNaming naming = m_naming;
    const Settings settings = m_settings;
    const std::optional<qint64> estimate =
        OutputEstimate::maxOutputBytes(settings.preset, known.duration, audioStream.has_value());
    const std::shared_ptr<std::atomic_int> phase = m_phase;
    QtConcurrent::task([naming, settings, source, estimate, phase] {
        Placement p;
        p.destination =
            naming.decide(source, settings.preset.id, settings.preset.ext, settings.outputDirectory);
        if (p.destination.replaces)
            p.replacedStamp = stampOf(p.destination.path);
        const QByteArray folder = NativeUrl::folder(p.destination.path);
        QString error;
        if (!Files::createDirectories(folder, &error)) {
            p.failure = QStringLiteral("не создать папку: ") + error;
            return p;
        }
        const QString outputName = QFile::decodeName(NativeUrl::fileName(p.destination.path));
        const QString writeFailure =
            QStringLiteral("не записать файл «") + outputName + QStringLiteral("»: ");
        if (NativeUrl::fileName(p.destination.path).size() > Files::maxNameLength(folder)) {
            p.failure = writeFailure + Files::errorText(ENAMETOOLONG);
            return p;
        }
        // Before the first byte: an output whose rates are capped cannot grow past its estimate,
        // and one that could not fit fails now rather than after an hour of work.
        if (estimate) {
            const Files::VolumeInfo volume = Files::volumeInfo(folder);
            if (volume.isFat && *estimate > Files::fatMaxFileBytes) {
                p.failure = fatLimitText(outputName) + QStringLiteral(" (ожидается до ") +
                            Numbers::byteSize(*estimate) +
                            QLatin1Char(')');
                return p;
            }
            if (volume.freeBytes >= 0 && *estimate > volume.freeBytes) {
                p.failure = noRoomText(*estimate, volume.freeBytes);
                return p;
            }
        }
        // ffmpeg writes a hidden file of a short name beside the destination, with the same
        // extension (the muxer is chosen by it), held under a lock while it is written; only a
        // complete output takes the destination's name.
        auto temporary = std::make_shared<Temporary>();
        int made = EEXIST;
        for (int attempt = 0; attempt < 100 && made == EEXIST; ++attempt) {
            temporary->name = temporaryName(settings.preset.ext);
            temporary->path = folder + '/' + temporary->name;
            made = temporary->lock.create(temporary->path);
        }
        if (made != 0) {
            temporary->name.clear();
            p.failure = writeFailure + Files::errorText(made);
            return p;
        }
        temporary->folder = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        p.temporary = temporary;
        // The file ffmpeg will read, held from now on: what it read is judged by this file,
        // whatever happens to the source's name meanwhile.
        p.source = std::make_shared<Files::HeldFile>();
        if (p.source->open(source))
            p.sourceStamp = p.source->stamp();
        p.sourceArgument = std::make_shared<Files::ArgumentPath>(source);
        p.folderArgument = std::make_shared<Files::ArgumentPath>(folder);
        if (phase->load() == Cancelled)
            p.temporary->discard();
        return p;
    })
        .onThreadPool(Scheduling::volumePool())
        .withPriority(runPriority)
        .spawn()
        .then(this, [this](const Placement &p) { placed(p); });
}

void ConversionRun::placed(const Placement &p)
{
    m_preparing = false;
    if (m_finished) {
        // Stopped meanwhile: the hidden file goes with its last holder, on the volume thread.
        if (p.temporary)
            Scheduling::volumePool().start([t = p.temporary] { t->discard(); });
        return;
    }
    m_temporary = p.temporary;
    if (!p.failure.isEmpty()) {
        fail(p.failure, p.logged);
        return;
    }
    m_destination = p.destination.path;
    m_replaces = p.destination.replaces;
    m_replacedStamp = p.replacedStamp;
    m_sourceFile = p.source;
    m_sourceStamp = p.sourceStamp;
    m_sourceArgument = p.sourceArgument;
    m_folderArgument = p.folderArgument;
    sweepLeftovers(NativeUrl::folder(m_destination));
    m_newWrittenEntry = m_naming.beginWriting(m_destination, m_job->nativePath(), m_settings.preset.id);
    m_writing = true;
    emit began(m_destination);
    launch(m_ffmpeg);
}

void ConversionRun::sweepLeftovers(const QByteArray &folder) const
{
    const QByteArray own = m_temporary ? m_temporary->name : QByteArray();
    QtConcurrent::task([folder, own] {
        for (const QByteArray &name : Files::entryNames(folder)) {
            if (name == own || !isTemporaryName(name))
                continue;
            const QByteArray path = folder + '/' + name;
            if (Files::kind(path) == Files::Kind::Regular &&
                Files::secondsSinceModified(path) > leftoverAgeSeconds && !Files::isLocked(path))
                Files::remove(path);
        }
    })
        .onThreadPool(Scheduling::volumePool())
        .withPriority(runPriority)
        .spawn();
}

void ConversionRun::launch(const QString &ffmpeg)
{
    m_temporaryText = m_folderArgument->text() + QLatin1Char('/') + QFile::decodeName(m_temporary->name);

    m_arguments = ffmpegArguments(m_sourceArgument->text(), m_temporaryText, m_settings.preset, m_audioStream,
                                  m_job->info());
    qCInfo(runLog).noquote() << "run" << m_job->name() << ":" << ffmpeg << quoted(m_arguments);
    // What the details view of a failed job shows: the command line as run, and (at the end) the error lines.
    m_job->setErrorLines({});
    m_job->setCommandLine(shellCommandLine(ffmpeg, m_arguments));

    m_duration = m_job->info().duration;
    m_process = new QProcess(this);
    Processes::prepareChild(*m_process);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setReadChannel(QProcess::StandardError);
    connect(m_process, &QProcess::readyReadStandardError, this, &ConversionRun::readOutput);
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        processEnded(exitCode, status == QProcess::CrashExit);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            launchFailed();
    });
    m_process->start(ffmpeg, m_arguments, QIODevice::ReadOnly);
}

void ConversionRun::stop()
{
    if (m_finished)
        return;
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        m_killTimer.start(stopGraceMs);
        return;
    }
    if (m_preparing) {
        // Waiting on the source or the output's folder: not started; the batch cancels it.
        m_phase->store(Cancelled);
        qCInfo(runLog).noquote() << "run" << m_job->name() << ": stopped before ffmpeg";
        finish({});
        return;
    }
    if (m_completing) {
        int working = Working;
        if (m_phase->compare_exchange_strong(working, Cancelled)) {
            qCInfo(runLog).noquote() << "run" << m_job->name() << ": stopped while saving";
            Result result;
            result.outcome = Outcome::Cancelled;
            finish(result);
        }
    }
}

void ConversionRun::abort()
{
    m_reported = true; // on the way out nothing more is told, also of a run already ending
    if (m_finished)
        return;
    m_finished = true;
    if (m_phase)
        m_phase->store(Cancelled);
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(quitWaitMs)) {
                Processes::killGroup(*m_process);
                m_process->waitForFinished(quitKilledWaitMs);
            }
        }
    }
    if (m_temporary) {
        // Removed on the volume thread; a volume that does not answer keeps it for a later sweep.
        auto done = std::make_shared<QSemaphore>();
        Scheduling::volumePool().start([t = std::move(m_temporary), done] {
            t->discard();
            done->release();
        });
        done->tryAcquire(1, quitRemoveMs);
    }
    if (m_sourceFile)
        Scheduling::volumePool().start([f = std::move(m_sourceFile)] { f->close(); });
}
void ConversionRun::readOutput()
{
    if (!m_process)
        return;
    while (m_process->canReadLine())
        handleLine(m_process->readLine());
}

void ConversionRun::handleLine(const QByteArray &raw)
{
    const QByteArray line = raw.trimmed();
    if (line.isEmpty())
        return;
    const qsizetype equals = line.indexOf('=');
    if (equals > 0 && isProgressKey(QByteArrayView(line).first(equals))) {
        const QByteArrayView key = QByteArrayView(line).first(equals);
        const QByteArrayView value = QByteArrayView(line).sliced(equals + 1);
        if (key == "out_time_ms") {
            if (m_duration > 0) {
                if (const std::optional<double> v = Numbers::parseDouble(value))
                    m_job->setProgress(qBound(0.0, *v / 1000000.0 / m_duration, 1.0));
            }
        } else if (key == "speed") {
            m_job->setSpeed(QString::fromUtf8(value.toByteArray().trimmed()));
        }
        return;
    }
    const QString text = QString::fromUtf8(line);
    m_tail.add(text);
    // Every line is looked at as it comes: a write failure may be followed by more lines than
    // the tail keeps.
    if (FfmpegErrors::find(text, m_temporaryText) && m_ioFindings.size() < 12)
        m_ioFindings.append(text);
}

void ConversionRun::processEnded(int exitCode, bool crashed)
{
    if (!m_process || m_finished)
        return;
    m_killTimer.stop();
    // What ffmpeg wrote last, including a final line without a line feed.
    while (m_process->canReadLine())
        handleLine(m_process->readLine());
    const QByteArray rest = m_process->readAll();
    if (!rest.isEmpty())
        handleLine(rest);
    qCInfo(runLog).noquote() << "run" << m_job->name() << ": ffmpeg"
                             << (crashed ? QStringLiteral("ended by signal %1").arg(exitCode)
                                         : QStringLiteral("exited %1").arg(exitCode));

    if ((crashed || exitCode != 0) && m_stopRequested()) {
        Result result;
        result.outcome = Outcome::Cancelled;
        finish(result);
        return;
    }
    if (!crashed && exitCode == 0) {
        completeExited();
        return;
    }
    // The line that names the cause, in the user's terms: the destination, never the hidden file.
    // A source whose name Qt cannot represent was given as a link: speak of the source itself.
    const QString source = QFile::decodeName(m_job->nativePath());
    QStringList lines = m_tail.lines();
    if (m_sourceArgument->text() != source)
        lines.replaceInStrings(m_sourceArgument->text(), source);
    m_job->setErrorLines(lines);
    QString message;
    if (crashed && exitCode == SIGXFSZ)
        message = QStringLiteral("File too large"); // the size limit, told below like EFBIG
    else if (crashed && exitCode != SIGKILL && exitCode != SIGTERM)
        message = signalText(exitCode);
    const QStringList cause = message.isEmpty() ? lines : QStringList{message};
    message =
        FailureMessage::fromErrorLines(cause, source, QFile::decodeName(m_destination), m_temporaryText);
    if (message.isEmpty())
        message = crashed ? signalText(exitCode) : QStringLiteral("код ") + QString::number(exitCode);
    const bool sizeLimit = cause.join(QLatin1Char('\n')).contains(QLatin1String("File too large"));
    complete(message, sizeLimit);
}

void ConversionRun::launchFailed()
{
    if (m_finished)
        return;
    fail(Processes::launchErrorText(*m_process, m_ffmpeg), false);
}

void ConversionRun::completeExited()
{
    // ffmpeg exited 0; that alone proves nothing (it does so after a full volume or a source
    // that ends early). Its error lines first, then the file itself, read back.
    const QString source = QFile::decodeName(m_job->nativePath());
    const QString destination = QFile::decodeName(m_destination);
    const QString outputName = QFile::decodeName(NativeUrl::fileName(m_destination));
    std::optional<FfmpegErrors::Finding> failing;
    for (const QString &line : std::as_const(m_ioFindings)) {
        const std::optional<FfmpegErrors::Finding> f = FfmpegErrors::find(line, m_temporaryText);
        if (f && FfmpegErrors::fails(f->cause)) {
            failing = f;
            break;
        }
    }
    QString failure;
    if (failing) {
        switch (failing->cause) {
        case FfmpegErrors::Cause::ReadFailed:
            failure = QStringLiteral("ошибка чтения источника: ") + m_job->name();
            break;
        case FfmpegErrors::Cause::WriteFailed:
            failure = QStringLiteral("ошибка записи: ") + outputName;
            break;
        default:
            failure = FailureMessage::fromErrorLines({failing->line}, source, destination, m_temporaryText);
            break;
        }
    }
    if (failure.isEmpty()) {
        m_job->setSaving(true);
        emit saving();
    }
    complete(failure, failing && failing->cause == FfmpegErrors::Cause::SizeLimit);
}

void ConversionRun::complete(QString failure, bool sizeLimit)
{
    m_completing = true;
    const QString outputName = QFile::decodeName(NativeUrl::fileName(m_destination));
    OutputCheck::Expectation expected;
    expected.video = m_settings.preset.hasVideo;
    expected.audio = m_audioStream.has_value();
    expected.sourceSeconds = keptSeconds(m_job->info(), m_settings.preset.hasVideo, m_audioStream);
    const QString ext = m_settings.preset.ext;
    const QString sourceName = m_job->name();
    const QString presetId = m_settings.preset.id;
    const QByteArray sourcePath = m_job->nativePath();
    const Settings settings = m_settings;
    const std::shared_ptr<Temporary> temporary = m_temporary;
    const std::shared_ptr<Files::HeldFile> sourceFile = m_sourceFile;
    const std::optional<Files::HeldFile::Stamp> sourceStamp = m_sourceStamp;
    const std::shared_ptr<std::atomic_int> phase = m_phase;
    const QByteArray firstDestination = m_destination;
    const bool firstReplaces = m_replaces;
    const std::optional<SourceStamp> firstReplacedStamp = m_replacedStamp;
    const OutputNaming naming = m_naming;
    QtConcurrent::task([=]() mutable {
        Completion c;
        c.outcome = Outcome::Failed;
        const auto discard = [&](const QString &message) {
            temporary->discard();
            c.message = message;
            return c;
        };
        // What ffmpeg read may be a part of a file still being written, or of two files: whatever
        // it said, that output is not the source's. Judged by the file it opened, not by the name.
        if (sourceStamp && sourceFile->stamp() != sourceStamp)
            return discard(sourceChangedText(sourceName));
        if (!failure.isEmpty()) {
            if (sizeLimit && Files::volumeInfo(NativeUrl::folder(firstDestination)).isFat)
                failure = fatLimitText(outputName);
            return discard(failure);
        }
        if (Files::fileSize(temporary->path) <= 0)
            return discard(QStringLiteral("ffmpeg не создал файл"));
        const std::optional<MediaInfo> written = readBack(temporary->path);
        if (!written)
            return discard(QStringLiteral("готовый файл не удалось проверить: ffprobe не ответил"));
        const QString verdict =
            OutputCheck::verdict(*written, OutputCheck::index(temporary->path, ext), expected);
        if (!verdict.isEmpty())
            return discard(verdict);
        // On the disk before it has its name: a stick pulled out at «Готово» holds the file.
        observeFlush(temporary->path);
        if (const int e = Files::syncFile(temporary->path); e != 0)
            return discard(QStringLiteral("не сохранить файл: ") + Files::errorText(e));
        int working = Working;
        if (!phase->compare_exchange_strong(working, Committing)) {
            temporary->discard();
            c.outcome = Outcome::Cancelled;
            return c;
        }
        // The destination was decided before ffmpeg ran; a file that has appeared there since
        // (another window, another program) is never replaced: the output takes the next free
        // name instead. The earlier output may have been replaced by another file meanwhile (or
        // removed): only the file that was judged ours is replaced.
        QByteArray destinationPath = firstDestination;
        bool replaces = firstReplaces;
        std::optional<SourceStamp> replacedStamp = firstReplacedStamp;
        QSet<QByteArray> taken;
        for (int attempt = 0;; ++attempt) {
            int error = 0;
            Files::MoveResult moved;
            const bool stillOurs = replaces && stampOf(destinationPath) == replacedStamp;
            if (stillOurs) {
                error = Files::moveReplacing(temporary->path, destinationPath);
                moved = error == 0 ? Files::MoveResult::Moved : Files::MoveResult::Failed;
            } else {
                moved = Files::moveWithoutReplacing(temporary->path, destinationPath, &error);
            }
            if (moved == Files::MoveResult::Moved)
                break;
            if (moved == Files::MoveResult::Failed || attempt >= 1000)
                return discard(QStringLiteral("не сохранить файл: ") + Files::errorText(error));
            taken.insert(destinationPath);
            const OutputNaming::Destination next =
                naming.decide(sourcePath, presetId, settings.preset.ext, settings.outputDirectory, taken);
            destinationPath = next.path;
            replaces = next.replaces;
            replacedStamp = replaces ? stampOf(destinationPath) : std::nullopt;
        }
        temporary->kept = true;
        const QByteArray folder = NativeUrl::folder(destinationPath);
        observeFlush(folder);
        if (temporary->folder >= 0)
            ::fsync(temporary->folder);
        else
            Files::syncFolder(folder);
        temporary->discard(); // kept: only the lock and the folder are let go
        Files::setAttribute(destinationPath, OutputNaming::markAttribute,
                            OutputNaming::markFor(sourcePath, presetId));
        c.outcome = Outcome::Done;
        c.destination = destinationPath;
        c.replaces = replaces;
        c.size = Files::fileSize(destinationPath);
        c.file = Files::identity(destinationPath);
        return c;
    })
        .onThreadPool(Scheduling::volumePool())
        .withPriority(runPriority)
        .spawn()
        .then(this, [this](const Completion &c) { completed(c); });
}

void ConversionRun::completed(const Completion &c)
{
    m_completing = false;
    m_temporary.reset();
    if (m_finished)
        return;
    m_job->setSaving(false);
    if (c.outcome == Outcome::Cancelled) {
        Result result;
        result.outcome = Outcome::Cancelled;
        finish(result);
        return;
    }
    if (c.outcome != Outcome::Done) {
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

void ConversionRun::discardTemporary()
{
    if (m_temporary)
        Scheduling::volumePool().start([t = std::move(m_temporary)] { t->discard(); });
    if (m_sourceFile)
        Scheduling::volumePool().start([f = std::move(m_sourceFile)] { f->close(); });
}

void ConversionRun::finish(Result result)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_phase && result.outcome != Outcome::Done)
        m_phase->store(Cancelled);
    m_job->setSaving(false);
    // A run that did not finish tells its end once its hidden file is gone, so the row's verdict
    // never stands beside a leftover; a volume that does not answer delays that a bounded time,
    // and what it keeps is left for the leftover sweep.
    if (m_temporary && result.outcome != Outcome::Done) {
        m_removing = true;
        QtConcurrent::task([t = std::move(m_temporary)] { t->discard(); })
            .onThreadPool(Scheduling::volumePool())
            .spawn()
            .then(this, [this, result] { report(result); });
        QTimer::singleShot(removeWaitMs, this, [this, result] { report(result); });
    }
    discardTemporary();
    if (m_process) {
        m_process->disconnect(this);
        // It may be the sender of the signal being handled.
        m_process->deleteLater();
        m_process = nullptr;
    }
    m_killTimer.stop();
    static const char *const outcomes[] = {"not started", "done", "failed", "cancelled"};
    qCInfo(runLog).noquote() << "run" << m_job->name() << ":" << outcomes[int(result.outcome)]
                             << result.message << QFile::decodeName(result.destination);
    if (!m_removing)
        report(result);
}

void ConversionRun::report(const Result &result)
{
    if (m_reported)
        return;
    m_reported = true;
    emit finished(result);
}
