#pragma once

#include <QThreadPool>

#include <functional>

// Where work runs: the main (user-interface) thread and one bounded pool of background threads.
namespace Scheduling {

// The background pool: at most one thread for every two cores (and at least two); threads may
// block on child processes, never on a volume (file-system calls on the user's volumes go to
// volumePool). When the application object goes away the pool is stopped first (see stopAll).
QThreadPool &pool();

// The threads for file-system calls of the conversion (folders, names, the final move, flushing):
// a volume that stops answering (a network share, a failing stick) holds one of these, never the
// window nor the background pool. Nobody waits for them on the way out: a call still stuck then
// ends with the process.
QThreadPool &volumePool();

// The way out: queued work is dropped, every child process run through Processes::run is
// killed (and no new one starts), and the call returns once the work in progress has ended, or
// after 3 s at most.
// Runs by itself as the application object is destroyed, while it can still take queued calls.
void stopAll();

// Runs `work` on the background pool. Nobody waits for it. After stopAll() it is dropped unrun.
void inBackground(std::function<void()> work);

} // namespace Scheduling
