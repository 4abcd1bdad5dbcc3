#include "scheduling.h"

#include <QThread>

namespace Scheduling {

QThreadPool &pool()
{
    static QThreadPool *instance = [] {
        auto *p = new QThreadPool;
        // Half the cores: the probes that fill this pool after a large drop must leave the window,
        // its renderer and a running conversion room to work (measured: with every core probing the
        // window stalled for 100-250 ms at a time; with half, under 50 ms, and all probes answered
        // just as soon).
        p->setMaxThreadCount(qMax(2, QThread::idealThreadCount() / 2));
        return p;
    }();
    return *instance;
}

void inBackground(std::function<void()> work)
{
    pool().start(std::move(work));
}

void inBackground(std::function<void()> work, int priority)
{
    pool().start(std::move(work), priority);
}

} // namespace Scheduling
