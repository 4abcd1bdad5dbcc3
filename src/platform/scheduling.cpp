#include "scheduling.h"

#include <QThread>

namespace Scheduling {

QThreadPool &pool()
{
    static QThreadPool *instance = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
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
