#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <utility>

// Where work runs: the main (user-interface) thread and one bounded pool of background threads.
namespace Scheduling {

// The background pool: at most one thread for every two cores (and at least two); threads may
// block on child processes. When the application object goes away the pool is stopped first
// (see stopAll), so no background work outlives it.
QThreadPool &pool();

// The threads for file-system calls of the conversion (folders, names, the final move, flushing):
// a volume that stops answering (a network share, a failing stick) holds one of these, never the
// window nor the background pool. Nobody waits for them on the way out: a call still stuck then
// ends with the process.
QThreadPool &volumePool();

// The way out: queued work is dropped, every child process run through Processes::run is
// killed (and no new one starts), and the call returns once the work in progress has ended.
// Runs by itself as the application object is destroyed, while it can still take queued calls.
void stopAll();

// Runs `work` on the background pool. Nobody waits for it. After stopAll() it is dropped unrun.
void inBackground(std::function<void()> work);

// The same, ahead of queued work of lower priority (the default is 0): for work the user is
// waiting on, which must not queue behind a long row of background probes.
void inBackground(std::function<void()> work, int priority);

// Runs `work` later on the thread of `context` (the main thread for model objects), unless
// `context` has been destroyed by then.
template <typename F> void onThreadOf(QObject *context, F &&work)
{
    QMetaObject::invokeMethod(context, std::forward<F>(work), Qt::QueuedConnection);
}

} // namespace Scheduling
