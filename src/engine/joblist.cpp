#include "joblist.h"

#include "scheduling.h"

#include <QElapsedTimer>
#include <QtConcurrent/qtconcurrenttask.h>

namespace {

// The walk of dropped folders goes ahead of the probes of new jobs.
constexpr int walkPriority = 1;

} // namespace

JobList::JobList(QObject *parent) : QObject(parent), m_model(new JobListModel(this))
{
    m_landStep.setSingleShot(true);
    m_landStep.setInterval(0);
    connect(&m_landStep, &QTimer::timeout, this, &JobList::landSome);
    connect(m_model, &JobListModel::countChanged, this, &JobList::countChanged);
}

void JobList::add(const QList<QUrl> &urls)
{
    QList<Found> found;
    found.reserve(urls.size());
    for (const QUrl &url : urls) {
        const QByteArray native = MediaFiles::localPath(url);
        if (!native.isEmpty())
            found.append({native, std::nullopt});
    }
    appendJobs(keepNew(found, true));
}

void JobList::addExpanded(const QList<QUrl> &urls)
{
    // The walk, the sort and the identities of the files found run in the background; the
    // jobs are made here, on the main thread, when this call's turn comes.
    QFuture<QList<Found>> expansion = QtConcurrent::task([urls] {
                                          QList<Found> media;
                                          for (const Found &f : MediaFiles::expandPaths(urls))
                                              if (MediaFiles::isMediaPath(f.path))
                                                  media.append({f.path, Files::identity(f.path)});
                                          return media;
                                      })
                                          .onThreadPool(Scheduling::pool())
                                          .withPriority(walkPriority)
                                          .spawn();
    m_expansions.append(expansion);
    expansion.then(this, [this](const QList<Found> &) { landExpansions(); });
}

void JobList::landExpansions()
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

void JobList::landSome()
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

QList<JobList::Found> JobList::keepNew(const QList<Found> &found, bool testMedia) const
{
    // Files already listed are left out; the set is not updated while walking, so a file given
    // twice in one call is kept twice.
    QList<Found> kept;
    kept.reserve(found.size());
    for (const Found &f : found)
        if ((!testMedia || MediaFiles::isMediaPath(f.path)) && !m_listedPaths.contains(f.path))
            kept.append(f);
    return kept;
}

void JobList::appendJobs(const QList<Found> &found)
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

void JobList::forget(const QList<std::shared_ptr<Job>> &removed)
{
    if (removed.isEmpty())
        return;
    int done = 0;
    bool lastGone = false;
    QList<Job *> gone;
    gone.reserve(removed.size());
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
}

void JobList::jobStateChanged(Job *job)
{
    // Done is final: a job enters it once and leaves only by being removed.
    if (job->state() != Job::State::Done)
        return;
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
