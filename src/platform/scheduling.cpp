#include "scheduling.h"

#include "process.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace Scheduling {

namespace {
std::atomic_bool stopped{false};
// The longest the way out waits for the background pool.
constexpr int stopWaitMs = 3000;
} // namespace

QThreadPool &pool()
{
    static QThreadPool *instance = [] {
        auto *p = new QThreadPool;
        // Half the cores: the probes that fill this pool after a large drop must leave the window,
        // its renderer and a running conversion room to work (measured: with every core probing the
        // window stalled for 100-250 ms at a time; with half, under 50 ms, and all probes answered
        // just as soon).
        p->setMaxThreadCount(qMax(2, QThread::idealThreadCount() / 2));
        // Called at the start of the application object's destructor: workers still find it
        // (and may post to it) until they have ended, and none is left to meet a half-destroyed
        // program afterwards.
        qAddPostRoutine(stopAll);
        return p;
    }();
    return *instance;
}

QThreadPool &volumePool()
{
    // Never destroyed: its destructor would wait for a call stuck on a stalled volume.
    static QThreadPool *instance = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(16);
        return p;
    }();
    return *instance;
}

void stopAll()
{
    stopped = true;
    Processes::abandonAll();
    pool().clear();
    // Its work holds no file-system call that a volume could stall (those are the volume
    // threads'), and its child processes have just been killed: it ends at once. Bounded all the
    // same: nothing holds the way out.
    pool().waitForDone(stopWaitMs);
}

void inBackground(std::function<void()> work)
{
    if (!stopped)
        pool().start(std::move(work));
}

} // namespace Scheduling
