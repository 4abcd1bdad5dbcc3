#include "conversionrun.h"

#include "failuremessage.h"
#include "transcodeplan.h"

#include "nativeurl.h"
#include "numbers.h"
#include "outputnaming.h"
#include "process.h"
#include "scheduling.h"
#include "tools.h"

#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QtConcurrent/qtconcurrenttask.h>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

// Every ffmpeg run: its command line, how it ended and what was made of it.
Q_LOGGING_CATEGORY(runLog, "tarnel.run")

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
    const auto quoted = [](const QString &word) -> QString {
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
    QStringList words{quoted(program)};
    for (const QString &argument : arguments)
        words << quoted(argument);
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

std::optional<ConversionRun::SourceStamp> ConversionRun::stampOf(const QByteArray &path)
{
    struct stat st = {};
    if (::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return SourceStamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                       quint64(st.st_ino), quint64(st.st_dev)};
}

bool ConversionRun::sourceChanged() const
{
    return m_sourceStamp && stampOf(m_job->nativePath()) != m_sourceStamp;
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
    // is gone by then).
    const QByteArray source = m_job->nativePath();
    const bool needsProbe = m_job->info().duration == 0;
    QtConcurrent::task([source, needsProbe] {
        Preparation p;
        p.ffmpeg = Tools::ffmpeg();
        p.kind = Files::kind(source);
        // A FIFO or a device would hold ffprobe until its time bound: never probed.
        if (p.ffmpeg && needsProbe && p.kind == Files::Kind::Regular)
            p.info = MediaInfo::probe(source);
        return p;
    })
        .onThreadPool(Scheduling::pool())
        .withPriority(runPriority)
        .spawn()
        .then(this, [this](const Preparation &p) { prepared(p.ffmpeg, p.kind, p.info); });
}

void ConversionRun::prepared(const std::optional<QString> &ffmpeg, Files::Kind kind,
                             const std::optional<MediaInfo> &info)
{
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

    const OutputNaming::Destination destination =
        m_naming.decide(source, m_settings.preset.ext, m_settings.outputDirectory);
    m_destination = destination.path;
    m_replaces = destination.replaces;
    if (m_replaces)
        m_replacedStamp = stampOf(m_destination);
    const QByteArray folder = NativeUrl::folder(m_destination);
    QString error;
    if (!Files::createDirectories(folder, &error)) {
        fail(QStringLiteral("не создать папку: ") + error, false);
        return;
    }
    const QString writeFailure = QStringLiteral("не записать файл «") +
                                 QFile::decodeName(NativeUrl::fileName(m_destination)) +
                                 QStringLiteral("»: ");
    if (NativeUrl::fileName(m_destination).size() > Files::maxNameLength(folder)) {
        fail(writeFailure + Files::errorText(ENAMETOOLONG), false);
        return;
    }
    // ffmpeg writes a hidden file of a short name beside the destination, with the same
    // extension (the muxer is chosen by it), held under a lock while it is written; only a
    // complete output takes the destination's name.
    int made = EEXIST;
    for (int attempt = 0; attempt < 100 && made == EEXIST; ++attempt) {
        m_temporary = folder + '/' + temporaryName(m_settings.preset.ext);
        made = m_lock.create(m_temporary);
    }
    if (made != 0) {
        m_temporary.clear();
        fail(writeFailure + Files::errorText(made), false);
        return;
    }
    sweepLeftovers(folder);
    m_newWrittenEntry = m_naming.beginWriting(m_destination, source);
    m_writing = true;
    m_audioStream = audioStream;
    emit began(m_destination);
    launch(*ffmpeg);
}

void ConversionRun::sweepLeftovers(const QByteArray &folder) const
{
    const QByteArray own = NativeUrl::fileName(m_temporary);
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
        .onThreadPool(Scheduling::pool())
        .withPriority(runPriority)
        .spawn();
}

void ConversionRun::launch(const QString &ffmpeg)
{
    m_ffmpeg = ffmpeg;
    m_sourceStamp = stampOf(m_job->nativePath());
    const QByteArray folder = NativeUrl::folder(m_destination);
    m_sourceArgument = std::make_unique<Files::ArgumentPath>(m_job->nativePath());
    m_folderArgument = std::make_unique<Files::ArgumentPath>(folder);
    m_temporaryText =
        m_folderArgument->text() + QLatin1Char('/') + QFile::decodeName(NativeUrl::fileName(m_temporary));

    const QStringList arguments = ffmpegArguments(m_sourceArgument->text(), m_temporaryText,
                                                  m_settings.preset, m_audioStream, m_job->info());

    m_job->setErrorLines({});
    m_job->setCommandLine(shellCommandLine(ffmpeg, arguments));
    qCInfo(runLog).noquote() << "start:" << m_job->commandLine();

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
    m_process->start(ffmpeg, arguments, QIODevice::ReadOnly);
}

void ConversionRun::stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        m_killTimer.start(stopGraceMs);
    }
}

void ConversionRun::abort()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(stopGraceMs)) {
                Processes::killGroup(*m_process);
                m_process->waitForFinished(stopGraceMs);
            }
        }
    }
    if (!m_temporary.isEmpty())
        Files::remove(m_temporary);
    m_lock.close();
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
    m_tail.add(QString::fromUtf8(line));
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

    const QString source = QFile::decodeName(m_job->nativePath());
    QStringList lines = m_tail.lines();
    if (m_sourceArgument->text() != source)
        lines.replaceInStrings(m_sourceArgument->text(), source);
    m_job->setErrorLines(lines);
    qCInfo(runLog).noquote() << "exit:" << (crashed ? QStringLiteral("crashed") : QString::number(exitCode))
                             << "source:" << source;

    // What ffmpeg read may be a part of a file still being written, or of two files: whatever it
    // said, that output is not the source's.
    const bool stopped = (crashed || exitCode != 0) && m_stopRequested();
    if (!stopped && sourceChanged()) {
        fail(sourceChangedText(m_job->name()), true);
        return;
    }
    if (!crashed && exitCode == 0)
        complete();
    else if (m_stopRequested()) {
        Result result;
        result.outcome = Outcome::Cancelled;
        finish(result);
    } else {
        // The line that names the cause, in the user's terms: the destination, never the hidden file.
        // A source whose name Qt cannot represent was given as a link: its lines speak of the source itself.
        const QString message =
            FailureMessage::fromErrorLines(lines, source, QFile::decodeName(m_destination), m_temporaryText);
        fail(message.isEmpty() ? QStringLiteral("код ") + QString::number(exitCode) : message, true);
    }
}

void ConversionRun::launchFailed()
{
    if (m_finished)
        return;
    fail(Processes::launchErrorText(*m_process, m_ffmpeg), false);
}

void ConversionRun::complete()
{
    if (Files::fileSize(m_temporary) <= 0) {
        fail(QStringLiteral("ffmpeg не создал файл"), true);
        return;
    }
    // The destination was decided before ffmpeg ran; a file that has appeared there since (another
    // window, another program) is never replaced: the output takes the next free name instead.
    const QByteArray source = m_job->nativePath();
    QSet<QByteArray> taken;
    for (int attempt = 0;; ++attempt) {
        int error = 0;
        Files::MoveResult moved;
        // The earlier output may have been replaced by another file meanwhile (or removed): only
        // the file that was judged ours is replaced.
        const bool stillOurs = m_replaces && stampOf(m_destination) == m_replacedStamp;
        if (stillOurs) {
            error = Files::moveReplacing(m_temporary, m_destination);
            moved = error == 0 ? Files::MoveResult::Moved : Files::MoveResult::Failed;
        } else {
            moved = Files::moveWithoutReplacing(m_temporary, m_destination, &error);
        }
        if (moved == Files::MoveResult::Moved)
            break;
        if (moved == Files::MoveResult::Failed || attempt >= 1000) {
            fail(QStringLiteral("не сохранить файл: ") + Files::errorText(error), true);
            return;
        }
        taken.insert(m_destination);
        m_naming.endWriting(m_destination, false, m_newWrittenEntry);
        const OutputNaming::Destination next =
            m_naming.decide(source, m_settings.preset.ext, m_settings.outputDirectory, taken);
        m_destination = next.path;
        m_replaces = next.replaces;
        m_replacedStamp = m_replaces ? stampOf(m_destination) : std::nullopt;
        m_newWrittenEntry = m_naming.beginWriting(m_destination, source);
    }
    m_temporary.clear();
    m_writing = false;
    Files::setAttribute(m_destination, OutputNaming::markAttribute,
                        OutputNaming::markFor(source, m_settings.preset.id));
    m_naming.endWriting(m_destination, true, m_newWrittenEntry);
    Result result;
    result.outcome = Outcome::Done;
    result.destination = m_destination;
    result.outputSize = Files::fileSize(m_destination);
    finish(result);
}

void ConversionRun::fail(const QString &message, bool logged)
{
    if (m_writing)
        m_naming.endWriting(m_destination, false, m_newWrittenEntry);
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
    static const char *const verdicts[] = {"not started", "done", "failed", "cancelled"};
    qCInfo(runLog).noquote() << "verdict:" << verdicts[int(result.outcome)] << result.message
                             << "source:" << QFile::decodeName(m_job->nativePath());
    if (!m_temporary.isEmpty())
        Files::remove(m_temporary);
    m_lock.close();
    if (m_process) {
        m_process->disconnect(this);
        // It may be the sender of the signal being handled.
        m_process->deleteLater();
        m_process = nullptr;
    }
    m_killTimer.stop();
    emit finished(result);
}
