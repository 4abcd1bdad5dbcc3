#pragma once

// The benchmarks' way into the engine: a queue's list filled with files, waited for as the user
// waits before pressing the button.

#include "conversionqueue.h"

#include <QEventLoop>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QUrl>

namespace Bench {

// Lists `sources` and returns once every job has its probe answer.
inline void listProbed(ConversionQueue &queue, const QStringList &sources)
{
    QList<QUrl> urls;
    for (const QString &s : sources)
        urls.append(QUrl::fromLocalFile(s));
    queue.list()->add(urls);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        for (const auto &job : queue.list()->jobList())
            if (job->info().duration <= 0)
                return;
        loop.quit();
    });
    poll.start(10);
    loop.exec();
}

} // namespace Bench
