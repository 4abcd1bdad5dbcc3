/*
 * Keeps what a run holds on the volume and the work it still waits for there, and lets go of it
 * only on the volume pool: hold stores the hidden output and the held source, handOver moves both
 * out to the saving step, and follow and sweep record the futures that settle and releaseWaiting
 * wait on. settle gathers whatever is still running, plus a discard of the hidden file when asked,
 * and calls `done` through the ReturnPoint once all of it is finished. release only posts the
 * discard and close to the volume pool, while releaseWaiting first blocks the caller up to a
 * deadline for that work.
 */
#include "runfiles.h"

#include "heldfile.h"
#include "returnpoint.h"
#include "scheduling.h"
#include "temporaryoutput.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QtConcurrent/qtconcurrenttask.h>

namespace {

// The sweep goes ahead of the probes of new jobs, like the rest of the run's work.
constexpr int sweepPriority = 1;

// Only a future that is valid and not yet finished counts, so a sweep or saving step that is
// already over adds nothing to wait for.
bool running(const QFuture<void> &work)
{
    return work.isValid() && !work.isFinished();
}

} // namespace

RunFiles::~RunFiles()
{
    // Whatever is still held is discarded or closed on the volume pool, not on the thread that
    // destroys this object.
    release();
}

void RunFiles::hold(std::shared_ptr<TemporaryOutput> temporary, std::shared_ptr<Files::HeldFile> source)
{
    m_temporary = std::move(temporary);
    m_source = std::move(source);
}

void RunFiles::handOver(std::shared_ptr<TemporaryOutput> *temporary, std::shared_ptr<Files::HeldFile> *source)
{
    *temporary = std::move(m_temporary);
    *source = std::move(m_source);
    // After the hand-over nothing is held here, so a later release or settle neither discards nor
    // closes what the saving step now owns.
    m_temporary.reset();
    m_source.reset();
}

void RunFiles::sweep(const QByteArray &folder)
{
    // The run's own hidden name, or an empty name when none is held, is passed so that the sweep
    // skips it. A second call replaces m_sweep, and the earlier sweep is no longer waited for.
    m_sweep = QtConcurrent::task([folder, own = m_temporary ? m_temporary->name() : QByteArray()] {
                  TemporaryOutput::removeLeftovers(folder, own);
              })
                  .onThreadPool(Scheduling::volumePool())
                  .withPriority(sweepPriority)
                  .spawn();
}

QList<QFuture<void>> RunFiles::pending() const
{
    QList<QFuture<void>> works;
    for (const QFuture<void> &work : {m_sweep, m_handedTo})
        if (running(work))
            works.append(work);
    return works;
}

bool RunFiles::settle(bool removeTemporary, const std::shared_ptr<ReturnPoint> &point,
                      std::function<void()> done)
{
    QList<QFuture<void>> works = pending();
    if (m_temporary && removeTemporary)
        works.append(QtConcurrent::task([t = std::move(m_temporary)] { t->discard(); })
                         .onThreadPool(Scheduling::volumePool())
                         .spawn());
    // This is cleared whether or not a discard was queued, so a later release cannot discard it a
    // second time.
    m_temporary.reset();
    // If nothing is running and nothing is to be removed, false tells the caller that `done` will
    // not come and it must go on by itself.
    if (works.isEmpty())
        return false;
    // The futures are waited for together, and `done` is dropped if `point` is closed before the
    // last of them finishes.
    ReturnPoint::when(QtFuture::whenAll(works.begin(), works.end()), point,
                      [done = std::move(done)](const QList<QFuture<void>> &) { done(); });
    return true;
}

void RunFiles::release()
{
    // The pointers are moved into the tasks, so these objects are let go of on the volume pool.
    if (m_temporary)
        Scheduling::volumePool().start([t = std::move(m_temporary)] { t->discard(); });
    if (m_source)
        Scheduling::volumePool().start([f = std::move(m_source)] { f->close(); });
    m_temporary.reset();
    m_source.reset();
}

void RunFiles::releaseWaiting(int ms)
{
    // The deadline is started before any work is queued, so `ms` bounds the whole wait, not each
    // piece of it.
    const QDeadlineTimer deadline(ms);
    // The semaphore is shared with the tasks because they may finish after this call has stopped
    // waiting.
    auto done = std::make_shared<QSemaphore>();
    int count = 0;
    if (m_temporary) {
        ++count;
        Scheduling::volumePool().start([t = std::move(m_temporary), done] {
            t->discard();
            done->release();
        });
        m_temporary.reset();
    }
    for (QFuture<void> work : pending()) {
        ++count;
        // A synchronous continuation releases one permit on whichever thread finishes the work,
        // including at once if it is already finished.
        work.then(QtFuture::Launch::Sync, [done] { done->release(); });
    }
    if (count > 0)
        done->tryAcquire(count, int(qMax<qint64>(0, deadline.remainingTime())));
    // The temporary was already moved out above, so this call only closes the source on the volume
    // pool.
    release();
}
