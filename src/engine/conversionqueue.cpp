#include "conversionqueue.h"

#include "files.h"
#include "nativeurl.h"
#include "naturalorder.h"
#include "scheduling.h"
#include "tools.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtConcurrent/qtconcurrenttask.h>

namespace {

// The fixed folders alone: no login shell, so it is quick enough for the main thread.
bool ffmpegInFixedFolders()
{
    for (const QString &folder : Tools::searchPaths())
        if (Files::isExecutableFile(QFile::encodeName(folder + QStringLiteral("/ffmpeg"))))
            return true;
    return false;
}

// The ffmpeg lookup and the walk of dropped folders go ahead of the probes of new jobs.
constexpr int ownWorkPriority = 1;

// The native path of a local file URL (a URL without a scheme counts as one); empty otherwise.
QByteArray localPath(const QUrl &url)
{
    if (!url.isLocalFile() && !url.scheme().isEmpty())
        return {};
    return NativeUrl::path(url);
}

} // namespace

ConversionQueue::ConversionQueue(QObject *parent)
    : QObject(parent), m_jobs(new JobListModel(this)), m_preset(Presets::defaultPreset()),
      m_ffmpegAvailable(ffmpegInFixedFolders())
{
    m_nextStep.setSingleShot(true);
    m_nextStep.setInterval(0);
    m_landStep.setSingleShot(true);
    m_landStep.setInterval(0);
    connect(&m_landStep, &QTimer::timeout, this, &ConversionQueue::landSome);
    connect(&m_nextStep, &QTimer::timeout, this, &ConversionQueue::runNext);
    connect(m_jobs, &JobListModel::countChanged, this, [this] {
        emit countChanged();
        emit changed();
    });
    connect(this, &ConversionQueue::changed, this, &ConversionQueue::recheckFfmpeg);
    if (!m_ffmpegAvailable)
        recheckFfmpeg();
}

ConversionQueue::~ConversionQueue()
{
    m_stopRequested = true;
    if (m_run) {
        m_run->abort();
        if (!m_run->job()->isFinished() && m_run->job()->state() == Job::State::Running)
            m_run->job()->setState(Job::State::Cancelled);
        m_run.reset();
    }
}

const QStringList &ConversionQueue::mediaExtensions()
{
    static const QStringList extensions = {
        QStringLiteral("mkv"),  QStringLiteral("mp4"),  QStringLiteral("avi"),  QStringLiteral("mov"),
        QStringLiteral("m4v"),  QStringLiteral("wmv"),  QStringLiteral("flv"),  QStringLiteral("ts"),
        QStringLiteral("m2ts"), QStringLiteral("mpg"),  QStringLiteral("mpeg"), QStringLiteral("webm"),
        QStringLiteral("3gp"),  QStringLiteral("vob"),  QStringLiteral("mp3"),  QStringLiteral("m4a"),
        QStringLiteral("wav"),  QStringLiteral("flac"), QStringLiteral("aac"),  QStringLiteral("ogg"),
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

QList<ConversionQueue::Found> ConversionQueue::expandFound(const QList<QUrl> &urls)
{
    QList<QByteArray> found;
    for (const QUrl &url : urls) {
        const QByteArray native = localPath(url);
        if (native.isEmpty())
            continue;
        const Files::Kind kind = Files::kind(native);
        if (kind == Files::Kind::Missing)
            continue;
        if (kind == Files::Kind::Folder) {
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
    QList<Found> result;
    result.reserve(found.size());
    for (qsizetype i : NaturalOrder::sortedOrder(texts))
        result.append({found.at(i), std::nullopt});
    return result;
}

QList<QUrl> ConversionQueue::expand(const QList<QUrl> &urls)
{
    QList<QUrl> result;
    for (const Found &f : expandFound(urls))
        result.append(NativeUrl::fromPath(f.path));
    return result;
}

void ConversionQueue::add(const QList<QUrl> &urls)
{
    QList<Found> found;
    found.reserve(urls.size());
    for (const QUrl &url : urls) {
        const QByteArray native = localPath(url);
        if (!native.isEmpty())
            found.append({native, std::nullopt});
    }
    addFound(found);
}

void ConversionQueue::addExpanded(const QList<QUrl> &urls)
{
    // The walk, the sort and the identities of the files found run in the background; the
    // jobs are made here, on the main thread, when this call's turn comes.
    QFuture<QList<Found>> expansion = QtConcurrent::task([urls] {
                                          QList<Found> media;
                                          for (const Found &f : expandFound(urls))
                                              if (isMediaPath(f.path))
                                                  media.append({f.path, Files::identity(f.path)});
                                          return media;
                                      })
                                          .onThreadPool(Scheduling::pool())
                                          .withPriority(ownWorkPriority)
                                          .spawn();
    m_expansions.append(expansion);
    expansion.then(this, [this](const QList<Found> &) { landExpansions(); });
}

void ConversionQueue::landExpansions()
{
    if (m_landingAt < m_landing.size())
        return; // one call is landing: the next one follows it
    while (!m_expansions.isEmpty() && m_expansions.constFirst().isFinished()) {
        m_landing = keepNew(m_expansions.takeFirst().result(), false);
        m_landingAt = 0;
        if (!m_landing.isEmpty()) {
            landSome();
            return;
        }
        emit expandedAdded();
    }
}

void ConversionQueue::landSome()
{
    // A slice of the jobs per turn of the event loop, so that the window goes on between them.
    QElapsedTimer slice;
    slice.start();
    while (m_landingAt < m_landing.size() && slice.elapsed() < landingSliceMs) {
        const qsizetype n = qMin<qsizetype>(256, m_landing.size() - m_landingAt);
        appendJobs(m_landing.mid(m_landingAt, n));
        m_landingAt += n;
    }
    if (m_landingAt < m_landing.size()) {
        m_landStep.start();
        return;
    }
    m_landing.clear();
    m_landingAt = 0;
    emit expandedAdded();
    landExpansions();
}

QList<ConversionQueue::Found> ConversionQueue::keepNew(const QList<Found> &found, bool testMedia) const
{
    // Files already listed are left out; the set is not updated while walking, so a file given
    // twice in one call is kept twice.
    QList<Found> kept;
    kept.reserve(found.size());
    for (const Found &f : found)
        if ((!testMedia || isMediaPath(f.path)) && !m_listedPaths.contains(f.path))
            kept.append(f);
    return kept;
}

void ConversionQueue::addFound(const QList<Found> &found)
{
    appendJobs(keepNew(found, true));
}

void ConversionQueue::appendJobs(const QList<Found> &found)
{
    if (found.isEmpty())
        return;
    QList<std::shared_ptr<Job>> added;
    added.reserve(found.size());
    for (const Found &f : found)
        added.append(Job::create(f.path, f.file ? f.file : Files::identity(f.path)));
    for (const auto &job : std::as_const(added)) {
        Job *j = job.get();
        connect(j, &Job::stateChanged, this, [this, j] { jobStateChanged(j); });
        m_order.insert(j, m_nextOrder++);
        ++m_listedPaths[j->nativePath()];
        if (const auto file = j->sourceFile())
            m_naming.addSource(*file);
    }
    m_jobs->append(added);
}

void ConversionQueue::remove(Job *job)
{
    if (!job)
        return;
    if (m_isRunning && job->state() == Job::State::Running)
        return;
    const QUuid id = job->id();
    forget(m_jobs->removeIf([&](const Job &j) { return j.id() == id; }));
}

void ConversionQueue::clearFinished()
{
    forget(m_jobs->removeIf([](const Job &j) { return j.isFinished(); }));
}

void ConversionQueue::forget(const QList<std::shared_ptr<Job>> &removed)
{
    if (removed.isEmpty())
        return;
    int done = 0;
    bool lastGone = false;
    for (const auto &job : removed) {
        job->disconnect(this);
        m_order.remove(job.get());
        const auto listed = m_listedPaths.find(job->nativePath());
        if (listed != m_listedPaths.end() && --listed.value() <= 0)
            m_listedPaths.erase(listed);
        if (const auto file = job->sourceFile())
            m_naming.removeSource(*file);
        done += job->state() == Job::State::Done;
        lastGone = lastGone || job.get() == m_lastDoneJob;
    }
    if (done) {
        m_doneCount -= done;
        emit doneCountChanged();
    }
    if (lastGone) {
        // Once per removal, not per job: the latest done job still listed.
        Job *last = nullptr;
        const auto &list = jobList();
        for (auto it = list.crbegin(); it != list.crend() && !last; ++it)
            if ((*it)->state() == Job::State::Done)
                last = it->get();
        setLastDoneJob(last);
    }
}

void ConversionQueue::jobStateChanged(Job *job)
{
    // Done is final: a job enters it once and leaves only by being removed.
    if (job->state() != Job::State::Done)
        return;
    ++m_doneCount;
    emit doneCountChanged();
    if (!m_lastDoneJob || m_order.value(job) > m_order.value(m_lastDoneJob))
        setLastDoneJob(job);
}

void ConversionQueue::setLastDoneJob(Job *job)
{
    if (m_lastDoneJob == job)
        return;
    m_lastDoneJob = job;
    emit lastDoneJobChanged();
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
    QtConcurrent::task([] { return Tools::ffmpeg().has_value(); })
        .onThreadPool(Scheduling::pool())
        .withPriority(ownWorkPriority)
        .spawn()
        .then(this, [this](bool available) {
            m_ffmpegCheckRunning = false;
            setFfmpegAvailable(available);
            if (m_ffmpegCheckAgain)
                recheckFfmpeg();
        });
}

QByteArray ConversionQueue::outputDirectoryPath() const
{
    return m_outputDirectory.isEmpty() ? QByteArray() : NativeUrl::path(m_outputDirectory);
}

QUrl ConversionQueue::destination(Job *job) const
{
    if (!job)
        return {};
    return NativeUrl::fromPath(m_naming.decide(job->nativePath(), m_preset.id, m_preset.ext, outputDirectoryPath()).path);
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
    m_nextStep.start();
}

void ConversionQueue::stop()
{
    m_stopRequested = true;
    if (m_run)
        m_run->stop();
}

void ConversionQueue::runNext()
{
    if (!m_isRunning || m_run)
        return;
    while (m_batchIndex < m_batch.size()) {
        const std::shared_ptr<Job> job = m_batch.at(m_batchIndex++);
        if (job->state() != Job::State::Waiting)
            continue;
        // A job taken out of the list during the batch is not converted.
        if (!m_jobs->contains(job.get()))
            continue;
        if (m_stopRequested)
            break;
        Job *j = job.get();
        m_run = std::make_unique<ConversionRun>(
            job, ConversionRun::Settings{m_preset, m_trackChoice, outputDirectoryPath()}, m_naming,
            // Taken out of the list or stopped while ffmpeg was looked for: not converted; a
            // stopped job stays waiting and the end of the batch cancels it with the others.
            [this, j] { return m_jobs->contains(j) && !m_stopRequested; },
            [this] { return m_stopRequested; });
        connect(m_run.get(), &ConversionRun::began, this, [j](const QByteArray &destination) {
            j->setState(Job::State::Running);
            j->setProgress(0);
            j->setOutputURL(NativeUrl::fromPath(destination));
        });
        connect(m_run.get(), &ConversionRun::finished, this, &ConversionQueue::runFinished);
        m_run->start();
        return;
    }
    finishBatch();
}

void ConversionQueue::runFinished(const ConversionRun::Result &result)
{
    if (!m_run)
        return;
    const std::shared_ptr<Job> job = m_run->job();
    switch (result.outcome) {
    case ConversionRun::Outcome::NotStarted:
        break;
    case ConversionRun::Outcome::Done:
        job->setOutputURL(NativeUrl::fromPath(result.destination));
        job->setProgress(1);
        job->setState(Job::State::Done);
        job->setOutputSize(result.outputSize);
        appendLog(QStringLiteral("✓ ") + job->name() + QStringLiteral(" → ") +
                  QFile::decodeName(NativeUrl::fileName(result.destination)));
        break;
    case ConversionRun::Outcome::Failed:
        job->setState(Job::State::Failed, result.message);
        if (result.logged)
            appendLog(QStringLiteral("✗ ") + job->name() + QStringLiteral(": ") + result.message);
        break;
    case ConversionRun::Outcome::Cancelled:
        job->setState(Job::State::Cancelled);
        break;
    }
    // The run is the sender of the signal being handled: it goes once the signal is over.
    m_run.release()->deleteLater();
    m_nextStep.start();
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
    setRunning(false);
    emit batchFinished();
}
