#include "conversionqueue.h"

#include "errortail.h"

#include "files.h"
#include "nativeurl.h"
#include "naturalorder.h"
#include "numbers.h"
#include "process.h"
#include "scheduling.h"
#include "tools.h"
#include "trackchoice.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <system_error>

namespace {

namespace fs = std::filesystem;

fs::path fsPath(const QByteArray &native)
{
    return fs::path(native.toStdString());
}

// Runs `work` on the main thread later, if the queue still exists then. Safe to call from any
// thread: the guard is made on the main thread, and the application object outlives every queue.
template<typename F>
void onQueue(const QPointer<ConversionQueue> &guard, F &&work)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, work = std::forward<F>(work)]() mutable {
            if (guard)
                work(guard.data());
        },
        Qt::QueuedConnection);
}

qint64 nativeFileSize(const QByteArray &native)
{
    std::error_code error;
    const auto size = fs::file_size(fsPath(native), error);
    return error ? 0 : qint64(size);
}

void removeNative(const QByteArray &native)
{
    std::error_code ignored;
    fs::remove(fsPath(native), ignored);
}

bool isProgressKey(QByteArrayView key)
{
    if (key.isEmpty())
        return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// The fixed folders alone: no login shell, so it is quick enough for the main thread.
bool ffmpegInFixedFolders()
{
    for (const QString &folder : Tools::searchPaths())
        if (Files::isExecutableFile(folder + QStringLiteral("/ffmpeg")))
            return true;
    return false;
}

const QByteArray defaultFolderName = QByteArrayLiteral("Tarnel Converted");

} // namespace

// One conversion: everything the job being converted needs while ffmpeg works.
struct ConversionQueue::Run
{
    std::shared_ptr<Job> job;
    QProcess *process = nullptr;
    QTimer *killTimer = nullptr;
    std::unique_ptr<Files::ArgumentPath> sourceArgument;
    std::unique_ptr<Files::ArgumentPath> folderArgument;
    QByteArray destination; // native path of the output
    QByteArray temporary;   // native path of the file ffmpeg writes
    QByteArray writtenKey;  // set when this run made the entry of its destination among the written files
    double duration = 0;
    ErrorTail tail;

    ~Run()
    {
        delete process;
        delete killTimer;
    }
};

ConversionQueue::ConversionQueue(QObject *parent)
    : QObject(parent)
    , m_jobs(new JobListModel(this))
    , m_preset(Presets::defaultPreset())
    , m_ffmpegAvailable(ffmpegInFixedFolders())
{
    connect(m_jobs, &JobListModel::countChanged, this, [this] {
        emit countChanged();
        updateCounters();
        emit changed();
    });
    connect(this, &ConversionQueue::changed, this, &ConversionQueue::recheckFfmpeg);
    if (!m_ffmpegAvailable)
        recheckFfmpeg();
}

ConversionQueue::~ConversionQueue()
{
    ++m_batchGeneration;
    m_stopRequested = true;
    stopProcessAndWait();
}

void ConversionQueue::stopProcessAndWait()
{
    if (!m_run)
        return;
    if (m_run->process) {
        m_run->process->disconnect(this);
        if (m_run->process->state() != QProcess::NotRunning) {
            m_run->process->terminate();
            if (!m_run->process->waitForFinished(stopGraceMs)) {
                m_run->process->kill();
                m_run->process->waitForFinished(stopGraceMs);
            }
        }
        if (!m_run->temporary.isEmpty())
            removeNative(m_run->temporary);
        if (m_run->job && !m_run->job->isFinished())
            m_run->job->setState(Job::State::Cancelled);
    }
    m_run.reset();
}

const QStringList &ConversionQueue::mediaExtensions()
{
    static const QStringList extensions = {
        QStringLiteral("mkv"), QStringLiteral("mp4"), QStringLiteral("avi"), QStringLiteral("mov"),
        QStringLiteral("m4v"), QStringLiteral("wmv"), QStringLiteral("flv"), QStringLiteral("ts"),
        QStringLiteral("m2ts"), QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("webm"),
        QStringLiteral("3gp"), QStringLiteral("vob"), QStringLiteral("mp3"), QStringLiteral("m4a"),
        QStringLiteral("wav"), QStringLiteral("flac"), QStringLiteral("aac"), QStringLiteral("ogg"),
        QStringLiteral("wma"),
    };
    return extensions;
}

bool ConversionQueue::isMediaPath(const QByteArray &nativePath)
{
    const QByteArray name = NativeUrl::fileName(nativePath);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0)
        return false;
    const QString extension = QString::fromUtf8(name.mid(dot + 1)).toLower();
    return mediaExtensions().contains(extension);
}

bool ConversionQueue::isMedia(const QUrl &url)
{
    return isMediaPath(NativeUrl::path(url));
}

QList<QUrl> ConversionQueue::expand(const QList<QUrl> &urls)
{
    QList<QByteArray> found;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile() && !url.scheme().isEmpty())
            continue;
        const QByteArray native = NativeUrl::path(url);
        if (native.isEmpty())
            continue;
        std::error_code error;
        const fs::file_status status = fs::status(fsPath(native), error);
        if (error || !fs::exists(status))
            continue;
        if (fs::is_directory(status)) {
            QByteArray folder = native;
            while (folder.size() > 1 && folder.endsWith('/'))
                folder.chop(1);
            for (const QByteArray &file : Files::enumerateNative(folder))
                if (isMediaPath(file))
                    found.append(file);
        } else {
            found.append(native);
        }
    }
    QStringList texts;
    texts.reserve(found.size());
    for (const QByteArray &native : std::as_const(found))
        texts.append(QFile::decodeName(native));
    QList<QUrl> result;
    result.reserve(found.size());
    for (qsizetype i : NaturalOrder::sortedOrder(texts))
        result.append(NativeUrl::fromPath(found.at(i)));
    return result;
}

void ConversionQueue::add(const QList<QUrl> &urls)
{
    QSet<QUrl> present;
    for (const auto &job : jobList())
        present.insert(job->url());
    QList<std::shared_ptr<Job>> added;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile() && !url.scheme().isEmpty())
            continue;
        const QByteArray native = NativeUrl::path(url);
        if (native.isEmpty() || !isMediaPath(native))
            continue;
        if (present.contains(NativeUrl::fromPath(native)))
            continue;
        auto job = Job::create(native);
        watch(job.get());
        added.append(job);
    }
    m_jobs->append(added);
}

void ConversionQueue::addExpanded(const QList<QUrl> &urls)
{
    add(expand(urls));
}

void ConversionQueue::watch(Job *job)
{
    connect(job, &Job::stateChanged, this, &ConversionQueue::updateCounters);
}

void ConversionQueue::remove(Job *job)
{
    if (!job)
        return;
    if (m_isRunning && job->state() == Job::State::Running)
        return;
    const QUuid id = job->id();
    const auto removed = m_jobs->removeIf([&](const Job &j) { return j.id() == id; });
    for (const auto &j : removed)
        j->disconnect(this);
}

void ConversionQueue::clearFinished()
{
    const auto removed = m_jobs->removeIf([](const Job &j) { return j.isFinished(); });
    for (const auto &j : removed)
        j->disconnect(this);
}

void ConversionQueue::updateCounters()
{
    int done = 0;
    Job *last = nullptr;
    for (const auto &job : jobList()) {
        if (job->state() == Job::State::Done) {
            ++done;
            last = job.get();
        }
    }
    if (done != m_doneCount) {
        m_doneCount = done;
        emit doneCountChanged();
    }
    if (last != m_lastDoneJob.data()) {
        m_lastDoneJob = last;
        emit lastDoneJobChanged();
    }
}

// ---- settings ----

void ConversionQueue::setPresetId(const QString &id)
{
    setPreset(Presets::byId(id));
}

void ConversionQueue::setPreset(const Preset &preset)
{
    if (m_preset.id == preset.id)
        return;
    m_preset = preset;
    emit presetChanged();
    emit changed();
}

void ConversionQueue::setTrackChoiceIndex(int index)
{
    const QList<TrackChoice> all = TrackChoices::allCases();
    if (index < 0 || index >= all.size())
        return;
    setTrackChoice(all.at(index));
}

void ConversionQueue::setTrackChoice(TrackChoice choice)
{
    if (m_trackChoice == choice)
        return;
    m_trackChoice = choice;
    emit trackChoiceChanged();
    emit changed();
}

void ConversionQueue::setOutputDirectory(const QUrl &url)
{
    if (m_outputDirectory == url)
        return;
    m_outputDirectory = url;
    emit outputDirectoryChanged();
    emit changed();
}

void ConversionQueue::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit isRunningChanged();
    emit changed();
}

void ConversionQueue::setLog(const QStringList &log)
{
    if (m_log == log)
        return;
    m_log = log;
    emit logChanged();
    emit changed();
}

void ConversionQueue::appendLog(const QString &line)
{
    m_log.append(line);
    emit logChanged();
    emit changed();
}

void ConversionQueue::setFfmpegAvailable(bool available)
{
    if (m_ffmpegAvailable == available)
        return;
    m_ffmpegAvailable = available;
    emit ffmpegAvailableChanged();
}

void ConversionQueue::recheckFfmpeg()
{
    // One search at a time; changes while it runs ask for one more afterwards.
    if (m_ffmpegCheckRunning) {
        m_ffmpegCheckAgain = true;
        return;
    }
    m_ffmpegCheckRunning = true;
    m_ffmpegCheckAgain = false;
    Scheduling::inBackground([guard = QPointer(this)] {
        const bool available = Tools::ffmpeg().has_value();
        onQueue(guard, [available](ConversionQueue *queue) {
            queue->m_ffmpegCheckRunning = false;
            queue->setFfmpegAvailable(available);
            if (queue->m_ffmpegCheckAgain)
                queue->recheckFfmpeg();
        });
    });
}

// ---- output naming ----

// The output file of a job:
//  - folder: outputDirectory when set, otherwise "Tarnel Converted" inside the source's folder;
//  - name: the source's name without its extension, ".", the preset's extension;
//  - when that file is protected, the first free of "base (Tarnel).ext", "base (Tarnel 2).ext",
//    "base (Tarnel 3).ext", ... A file is protected when it is (by identity, not spelling) the source
//    of this job or of any job in the list, or a file another source's job of this window has written
//    or is writing. The earlier output of the same source is not protected: it is replaced.
QByteArray ConversionQueue::destinationPath(const Job &job) const
{
    const QByteArray source = job.nativePath();
    const QByteArray name = NativeUrl::fileName(source);
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray base = dot > 0 ? name.left(dot) : name;
    QByteArray folder;
    if (!m_outputDirectory.isEmpty()) {
        folder = NativeUrl::path(m_outputDirectory);
        while (folder.size() > 1 && folder.endsWith('/'))
            folder.chop(1);
    } else {
        folder = NativeUrl::folder(source) + '/' + defaultFolderName;
    }
    const QByteArray ext = m_preset.ext.toUtf8();
    const QByteArray prefix = folder == "/" ? folder : folder + '/';

    const QByteArray sourceIdentity = Files::identity(source);
    QSet<QByteArray> sources;
    for (const auto &j : jobList())
        sources.insert(Files::identity(j->nativePath()));
    sources.insert(sourceIdentity);
    const auto isProtected = [&](const QByteArray &candidate) {
        const QByteArray id = Files::identity(candidate);
        if (sources.contains(id))
            return true;
        const auto written = m_written.constFind(id);
        return written != m_written.cend() && written.value() != sourceIdentity;
    };

    QByteArray candidate = prefix + base + '.' + ext;
    for (int n = 1; isProtected(candidate); ++n) {
        const QByteArray mark = n == 1 ? QByteArrayLiteral(" (Tarnel)") : " (Tarnel " + QByteArray::number(n) + ')';
        candidate = prefix + base + mark + '.' + ext;
    }
    return candidate;
}

QUrl ConversionQueue::destination(Job *job) const
{
    return job ? NativeUrl::fromPath(destinationPath(*job)) : QUrl();
}

QStringList ConversionQueue::ffmpegArguments(const QString &source, const QString &output, const Preset &preset,
                                             qint64 audioStream)
{
    QStringList args = {QStringLiteral("-y"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                        QStringLiteral("error"), QStringLiteral("-i"), source};
    if (preset.hasVideo)
        args << QStringLiteral("-map") << QStringLiteral("0:v:0");
    args << QStringLiteral("-map") << QStringLiteral("0:a:") + QString::number(audioStream);
    if (!preset.hasVideo)
        args << QStringLiteral("-vn");
    args << QStringLiteral("-sn") << QStringLiteral("-dn") << QStringLiteral("-map_chapters") << QStringLiteral("-1");
    args << preset.args;
    args << QStringLiteral("-progress") << QStringLiteral("pipe:2") << QStringLiteral("-nostats") << output;
    return args;
}

// ---- the batch ----

void ConversionQueue::start()
{
    if (m_isRunning || jobList().isEmpty())
        return;
    m_stopRequested = false;
    setRunning(true);
    setLog({});
    m_batch = jobList();
    m_batchIndex = 0;
    const quint64 generation = ++m_batchGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == m_batchGeneration)
                runNext();
        },
        Qt::QueuedConnection);
}

void ConversionQueue::stop()
{
    m_stopRequested = true;
    if (m_run && m_run->process && m_run->process->state() != QProcess::NotRunning) {
        m_run->process->terminate();
        m_run->killTimer->start(stopGraceMs);
    }
}

void ConversionQueue::runNext()
{
    while (m_batchIndex < m_batch.size()) {
        const std::shared_ptr<Job> job = m_batch.at(m_batchIndex++);
        if (job->state() != Job::State::Waiting)
            continue;
        // A job taken out of the list during the batch is not converted.
        if (!m_jobs->contains(job.get()))
            continue;
        if (m_stopRequested)
            break;
        beginJob(job);
        return;
    }
    finishBatch();
}

void ConversionQueue::finishBatch()
{
    if (m_stopRequested) {
        for (const auto &job : jobList())
            if (job->state() == Job::State::Waiting)
                job->setState(Job::State::Cancelled);
    }
    m_batch.clear();
    m_batchIndex = 0;
    m_run.reset();
    setRunning(false);
    emit batchFinished();
}

void ConversionQueue::beginJob(const std::shared_ptr<Job> &job)
{
    m_run = std::make_unique<Run>();
    m_run->job = job;
    // Finding ffmpeg may ask the login shell and a probe may take seconds: both run in the
    // background and the conversion goes on on the main thread when they have answered.
    const bool needsProbe = job->info().duration == 0;
    const QByteArray source = job->nativePath();
    const quint64 generation = m_batchGeneration;
    Scheduling::inBackground([guard = QPointer(this), needsProbe, source, generation] {
        const std::optional<QString> ffmpeg = Tools::ffmpeg();
        std::optional<MediaInfo> info;
        if (ffmpeg && needsProbe)
            info = MediaInfo::probe(source);
        onQueue(guard, [ffmpeg, info, generation](ConversionQueue *queue) {
            if (generation != queue->m_batchGeneration || !queue->m_run)
                return;
            const std::shared_ptr<Job> job = queue->m_run->job;
            if (!ffmpeg) {
                job->setState(Job::State::Failed, QStringLiteral("ffmpeg не найден"));
                queue->finishJob();
                return;
            }
            if (info)
                job->setInfo(*info);
            if (queue->m_stopRequested) {
                // Stopped before ffmpeg was started: the job stays waiting and the end of the
                // batch cancels it with the others.
                queue->finishJob();
                return;
            }
            queue->continueJob(job, *ffmpeg);
        });
    });
}

void ConversionQueue::continueJob(const std::shared_ptr<Job> &job, const QString &ffmpeg)
{
    Run &run = *m_run;
    run.destination = destinationPath(*job);
    const QByteArray folder = NativeUrl::folder(run.destination);
    QString error;
    if (!Files::createDirectories(folder, &error)) {
        job->setState(Job::State::Failed, QStringLiteral("не создать папку: ") + error);
        finishJob();
        return;
    }
    job->setState(Job::State::Running);
    job->setProgress(0);
    job->setOutputURL(NativeUrl::fromPath(run.destination));

    const qint64 audioStream = TrackChoices::index(m_trackChoice, job->info().tracks);
    const Preset preset = m_preset;

    // ffmpeg writes a hidden file next to the destination, with the same extension (the muxer is
    // chosen by it); only a complete output replaces the destination.
    const QByteArray outputName = NativeUrl::fileName(run.destination);
    const QByteArray stem = Files::isRepresentable(outputName) ? "." + outputName + ".tarnel-" : QByteArray(".tarnel-");
    QByteArray temporaryName;
    do {
        temporaryName = stem + QByteArray::number(QRandomGenerator::global()->generate() % 1000000) + '.' +
                        preset.ext.toUtf8();
    } while (fs::exists(fsPath(folder + '/' + temporaryName)));
    run.temporary = folder + '/' + temporaryName;
    const QByteArray writtenKey = Files::identity(run.destination);
    if (!m_written.contains(writtenKey)) {
        m_written.insert(writtenKey, Files::identity(job->nativePath()));
        run.writtenKey = writtenKey;
    }

    run.sourceArgument = std::make_unique<Files::ArgumentPath>(job->nativePath());
    run.folderArgument = std::make_unique<Files::ArgumentPath>(folder);
    const QString output = run.folderArgument->text() + QLatin1Char('/') + QString::fromUtf8(temporaryName);
    const QStringList arguments = ffmpegArguments(run.sourceArgument->text(), output, preset, audioStream);

    run.duration = job->info().duration;
    run.process = new QProcess;
    run.killTimer = new QTimer;
    run.killTimer->setSingleShot(true);
    QProcess *process = run.process;
    Processes::prepareChild(*process);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setReadChannel(QProcess::StandardError);
    connect(run.killTimer, &QTimer::timeout, process, &QProcess::kill);
    connect(process, &QProcess::readyReadStandardError, this, &ConversionQueue::readOutput);
    connect(process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) { processFinished(exitCode, status == QProcess::CrashExit); });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && m_run && m_run->process)
            processFailedToStart(m_run->process->errorString());
    });
    process->start(ffmpeg, arguments, QIODevice::ReadOnly);
}

void ConversionQueue::readOutput()
{
    if (!m_run || !m_run->process)
        return;
    while (m_run->process->canReadLine())
        handleLine(m_run->process->readLine());
}

void ConversionQueue::handleLine(const QByteArray &raw)
{
    const QByteArray line = raw.trimmed();
    if (line.isEmpty())
        return;
    Run &run = *m_run;
    const qsizetype equals = line.indexOf('=');
    if (equals > 0 && isProgressKey(QByteArrayView(line).first(equals))) {
        const QByteArrayView key = QByteArrayView(line).first(equals);
        const QByteArrayView value = QByteArrayView(line).sliced(equals + 1);
        if (key == "out_time_ms") {
            if (run.duration > 0) {
                if (const std::optional<double> v = Numbers::parseDouble(value))
                    run.job->setProgress(qBound(0.0, *v / 1000000.0 / run.duration, 1.0));
            }
        } else if (key == "speed") {
            run.job->setSpeed(QString::fromUtf8(value.toByteArray().trimmed()));
        }
        return;
    }
    run.tail.add(QString::fromUtf8(line));
}

void ConversionQueue::processFinished(int exitCode, bool crashed)
{
    if (!m_run || !m_run->process)
        return;
    Run &run = *m_run;
    run.killTimer->stop();
    // What ffmpeg wrote last, including a final line without a line feed.
    while (run.process->canReadLine())
        handleLine(run.process->readLine());
    const QByteArray rest = run.process->readAll();
    if (!rest.isEmpty())
        handleLine(rest);

    const std::shared_ptr<Job> job = run.job;
    const QString name = job->name();
    const auto fail = [&](const QString &message) {
        removeNative(run.temporary);
        job->setState(Job::State::Failed, message);
        appendLog(QStringLiteral("✗ ") + name + QStringLiteral(": ") + message);
    };

    if (!crashed && exitCode == 0) {
        const qint64 size = nativeFileSize(run.temporary);
        if (size <= 0) {
            fail(QStringLiteral("ffmpeg не создал файл"));
        } else {
            std::error_code error;
            fs::rename(fsPath(run.temporary), fsPath(run.destination), error);
            if (error) {
                fail(QStringLiteral("не сохранить файл: ") + QString::fromLocal8Bit(error.message()));
            } else {
                job->setProgress(1);
                job->setState(Job::State::Done);
                job->setOutputSize(nativeFileSize(run.destination));
                appendLog(QStringLiteral("✓ ") + name + QStringLiteral(" → ") +
                          QFile::decodeName(NativeUrl::fileName(run.destination)));
            }
        }
    } else if (m_stopRequested) {
        removeNative(run.temporary);
        job->setState(Job::State::Cancelled);
    } else {
        fail(run.tail.isEmpty() ? QStringLiteral("код ") + QString::number(exitCode) : run.tail.newest());
    }
    finishJob();
}

void ConversionQueue::processFailedToStart(const QString &error)
{
    // Nothing was written: the name is free again for other sources.
    if (!m_run->writtenKey.isEmpty())
        m_written.remove(m_run->writtenKey);
    m_run->job->setState(Job::State::Failed, error);
    finishJob();
}

void ConversionQueue::finishJob()
{
    // The process object may be the sender of the signal being handled: delete it later.
    if (m_run && m_run->process) {
        m_run->process->disconnect(this);
        m_run->process->deleteLater();
        m_run->process = nullptr;
    }
    m_run.reset();
    const quint64 generation = m_batchGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == m_batchGeneration && m_isRunning)
                runNext();
        },
        Qt::QueuedConnection);
}
