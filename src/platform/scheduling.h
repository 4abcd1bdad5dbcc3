#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <utility>

// Where work runs: the main (user-interface) thread and one bounded pool of background threads.
namespace Scheduling {

// The background pool: at most one thread for every two cores (and at least two); threads may
// block on child processes.
QThreadPool &pool();

// Runs `work` on the background pool. Nobody waits for it.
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
