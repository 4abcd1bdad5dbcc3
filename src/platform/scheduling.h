#pragma once

#include <QObject>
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

// A file-system call asked for by the window: `work` runs on the volume pool and returns what to
// do with its answer; that runs later on `receiver`'s thread, unless the receiver is gone by then
// (then it is dropped, and so is an answer that comes after the end of the program). Nobody waits
// for `work`: a call stuck on a stalled volume holds one volume thread, never the receiver's.
void onVolume(QObject *receiver, std::function<std::function<void()>()> work);

// The same, with the answer of `work` handed to `done` on the receiver's thread.
template <typename Work, typename Done>
void answerOnVolume(QObject *receiver, Work work, Done done)
{
    onVolume(receiver, [work = std::move(work), done = std::move(done)]() mutable -> std::function<void()> {
        return [answer = work(), done = std::move(done)]() mutable { done(std::move(answer)); };
    });
}

} // namespace Scheduling
