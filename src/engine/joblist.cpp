#include "joblist.h"

#include "nativeurl.h"
#include "returnpoint.h"
#include "scheduling.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QtConcurrent/qtconcurrenttask.h>

namespace {

// The walk of dropped folders goes ahead of the probes of new jobs.
constexpr int walkPriority = 1;

} // namespace

JobList::JobList(QObject *parent)
    : QObject(parent), m_model(new JobListModel(this)), m_point(ReturnPoint::open())
{
    m_landStep.setSingleShot(true);
    m_landStep.setInterval(0);
    connect(&m_landStep, &QTimer::timeout, this, &JobList::landSome);
    m_holdBack.setSingleShot(true);
    connect(&m_holdBack, &QTimer::timeout, this, &JobList::landExpansions);
    m_releaseStep.setSingleShot(true);
    m_releaseStep.setInterval(0);
    connect(&m_releaseStep, &QTimer::timeout, this, &JobList::releaseSome);
    connect(m_model, &JobListModel::countChanged, this, &JobList::countChanged);
    m_refusalTimer.setSingleShot(true);
    m_refusalTimer.setInterval(refusalMs);
    connect(&m_refusalTimer, &QTimer::timeout, this, &JobList::dismissRefusal);
}

JobList::~JobList()
{
    // A walk still under way goes on in the background; what it finds is dropped.
    m_point->close();
    // Jobs may outlive the list (their probe still holds them).
    for (const auto &job : jobList())
        job->m_listedIn = nullptr;
}

void JobList::add(const QList<QUrl> &urls)
{
    // Files already listed are left out; a file given twice in one call is kept twice.
    QList<Found> found;
    found.reserve(urls.size());
    for (const QUrl &url : urls) {
        const QByteArray native = MediaFiles::localPath(url);
        if (!native.isEmpty() && MediaFiles::isMediaPath(native) && !isListed(native))
            found.append({native, std::nullopt});
    }
    const qsizetype first = count();
    appendJobs(found);
    if (found.isEmpty())
        return;
    // The files' identities are read on a volume thread (a share that stopped answering holds
    // that thread, not the window) and given to the jobs still listed when they come.
    QList<QPointer<Job>> added;
    QList<QByteArray> paths;
    for (qsizetype i = first; i < count(); ++i) {
        added << jobList().at(i).get();
        paths << jobList().at(i)->nativePath();
    }
    Scheduling::answerOnVolume(
        this,
        [paths] {
            QList<std::optional<Files::FileId>> files;
            for (const QByteArray &path : paths)
                files << Files::identity(path);
            return files;
        },
        [this, added](const QList<std::optional<Files::FileId>> &files) {
            for (qsizetype i = 0; i < added.size(); ++i) {
                Job *job = added.at(i);
                if (!job || !contains(job) || job->m_sourceFile || !files.at(i))
                    continue;
                job->m_sourceFile = files.at(i);
                m_naming.addSource(*files.at(i));
            }
        });
}

void JobList::addExpanded(const QList<QUrl> &urls)
{
    // The walk, the sort and the identities of the files found run in the background; the
    // jobs are made here, on the main thread, when this call's turn comes.
    QFuture<Expansion> expansion = QtConcurrent::task([urls] {
                                       Expansion found;
                                       for (const Found &f : MediaFiles::expandPaths(urls))
                                           if (MediaFiles::isMediaPath(f.path))
                                               found.media.append({f.path, Files::identity(f.path)});
                                       // Files given by name that are not taken are told.
                                       for (const QUrl &url : urls) {
                                           const QByteArray native = MediaFiles::localPath(url);
                                           if (native.isEmpty())
                                               continue;
                                           const Files::Kind kind = Files::kind(native);
                                           const QString name = QFile::decodeName(NativeUrl::fileName(native));
                                           if (kind == Files::Kind::Missing)
                                               found.refused.append({name, Refused::Reason::Missing});
                                           else if (kind != Files::Kind::Folder && !MediaFiles::isMediaPath(native))
                                               found.refused.append({name, Refused::Reason::NotMedia});
                                       }
                                       return found;
                                   })
                                       .onThreadPool(Scheduling::volumePool())
                                       .withPriority(walkPriority)
                                       .spawn();
    m_expansions.append(expansion);
    QElapsedTimer clock;
    clock.start();
    m_expansionClocks.append(clock);
    ReturnPoint::when(expansion, m_point, [this](const Expansion &) { landExpansions(); });
}

void JobList::landExpansions()
{
    if (m_landingAt < m_landing.size())
        return; // one call is landing: the next one follows it
    for (;;) {
        // The oldest call whose walk has ended, passing over only the walks that have taken longer
        // than the hold-back: those still in time keep their place in the order of the calls.
        qsizetype ready = -1;
        for (qsizetype i = 0; i < m_expansions.size(); ++i) {
            if (m_expansions.at(i).isFinished()) {
                ready = i;
                break;
            }
            const qint64 waited = m_expansionClocks.at(i).elapsed();
            if (waited < holdBackMs) {
                // Looked at again when its time is up, if it has not answered by then.
                if (i + 1 < m_expansions.size())
                    m_holdBack.start(int(holdBackMs - waited) + 1);
                break;
            }
        }
        if (ready < 0)
            return;
        Expansion found = m_expansions.at(ready).result();
        m_expansions.removeAt(ready);
        m_expansionClocks.removeAt(ready);
        refuse(found.refused);
        m_landing = std::move(found.media);
        m_landingAt = 0;
        if (!m_landing.isEmpty()) {
            // A new landing: the files listed from now on (by it, or by an add meanwhile) are
            // not "already listed" for it. The indexes grow once, while they are small.
            ++m_landingNumber;
            m_order.reserve(m_order.size() + m_landing.size());
            m_listedPaths.reserve(m_listedPaths.size() + m_landing.size());
            m_model->reserve(m_landing.size());
            m_naming.reserveSources(m_landing.size());
            landSome();
            return;
        }
        emit expandedAdded();
    }
}

void JobList::refuse(const QList<Refused> &refused)
{
    if (refused.isEmpty())
        return;
    m_refused += refused;
    m_refusal = refusalText(m_refused);
    m_refusalTimer.start();
    emit refusalChanged();
}

void JobList::dismissRefusal()
{
    m_refusalTimer.stop();
    if (m_refused.isEmpty())
        return;
    m_refused.clear();
    m_refusal.clear();
    emit refusalChanged();
}

QString JobList::refusalText(const QList<Refused> &refused)
{
    if (refused.isEmpty())
        return {};
    // The first three by name, the rest counted: the line stays one line.
    constexpr qsizetype named = 3;
    QStringList parts;
    for (qsizetype i = 0; i < refused.size() && i < named; ++i) {
        const Refused &r = refused.at(i);
        parts << r.name + (r.reason == Refused::Reason::Missing ? QStringLiteral(" — файл не найден")
                                                                : QStringLiteral(" — не видео и не звук"));
    }
    QString text = QStringLiteral("Не добавлено: ") + parts.join(QStringLiteral("; "));
    if (refused.size() > named)
        text += QStringLiteral("; и ещё %1").arg(refused.size() - named);
    return text;
}

void JobList::landSome()
{
    // A slice of the jobs per turn of the event loop, so that the window goes on between them.
    // Files listed before this landing began are left out as their slice comes.
    QElapsedTimer slice;
    slice.start();
    QList<Found> kept;
    while (m_landingAt < m_landing.size() && slice.elapsed() < landingSliceMs) {
        const qsizetype end = qMin<qsizetype>(m_landingAt + 256, m_landing.size());
        kept.clear();
        kept.reserve(end - m_landingAt);
        for (; m_landingAt < end; ++m_landingAt) {
            const Found &f = m_landing.at(m_landingAt);
            const auto listed = m_listedPaths.constFind(f.path);
            if (listed == m_listedPaths.cend() || listed->landing == m_landingNumber)
                kept.append(f);
        }
        appendJobs(kept);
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

bool JobList::isListed(const QByteArray &path) const
{
    return m_listedPaths.contains(path);
}

void JobList::appendJobs(const QList<Found> &found)
{
    if (found.isEmpty())
        return;
    QList<std::shared_ptr<Job>> added;
    added.reserve(found.size());
    for (const Found &f : found)
        added.append(Job::create(f.path, f.file)); // read in the background, where it is read at all
    for (const auto &job : std::as_const(added)) {
        Job *j = job.get();
        j->m_listedIn = this;
        m_order.insert(j, m_nextOrder++);
        Listed &listed = m_listedPaths[j->nativePath()];
        if (listed.jobs++ == 0)
            listed.landing = m_landingNumber;
        if (const auto file = j->sourceFile())
            m_naming.addSource(*file);
    }
    m_model->append(added);
}

bool JobList::canRemove(Job *job) const
{
    // Membership first: `job` may be one that has already gone.
    return job && contains(job) && job->state() != Job::State::Running;
}

void JobList::remove(Job *job)
{
    if (!canRemove(job))
        return;
    forget(m_model->removeIf([job](const Job &j) { return &j == job; }));
}

void JobList::clearFinished()
{
    forget(m_model->removeIf([](const Job &j) { return j.isFinished(); }));
}

void JobList::forget(QList<std::shared_ptr<Job>> removed)
{
    if (removed.isEmpty())
        return;
    // The list left empty drops its indexes at once rather than key by key.
    const bool emptied = m_model->jobs().isEmpty();
    if (emptied) {
        m_order.clear();
        m_listedPaths.clear();
        m_naming.clearSources();
    }
    int done = 0;
    bool lastGone = false;
    QList<Job *> gone;
    gone.reserve(removed.size());
    for (const auto &job : std::as_const(removed)) {
        job->m_listedIn = nullptr;
        if (!emptied) {
            m_order.remove(job.get());
            const auto listed = m_listedPaths.find(job->nativePath());
            if (listed != m_listedPaths.end() && --listed->jobs <= 0)
                m_listedPaths.erase(listed);
            if (const auto file = job->sourceFile())
                m_naming.removeSource(*file);
        }
        done += job->state() == Job::State::Done;
        lastGone = lastGone || job.get() == m_lastDoneJob;
        gone.append(job.get());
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
    emit jobsRemoved(gone);
    if (removed.size() <= releaseSlice && m_releasing.isEmpty())
        return; // a few: they go now
    if (m_releasing.isEmpty())
        m_releasing = std::move(removed);
    else
        m_releasing.append(removed);
    m_releaseStep.start();
}

void JobList::releaseSome()
{
    // From the end, so that what is left stays where it is.
    const qsizetype n = qMin(releaseSlice, m_releasing.size());
    m_releasing.remove(m_releasing.size() - n, n);
    if (m_releasing.isEmpty())
        m_releasing.squeeze();
    else
        m_releaseStep.start();
}

void JobList::jobDone(Job *job)
{
    ++m_doneCount;
    emit doneCountChanged();
    if (!m_lastDoneJob || m_order.value(job) > m_order.value(m_lastDoneJob))
        setLastDoneJob(job);
}

void JobList::setLastDoneJob(Job *job)
{
    if (m_lastDoneJob == job)
        return;
    m_lastDoneJob = job;
    emit lastDoneJobChanged();
}
