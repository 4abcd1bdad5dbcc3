#include "windowactions.h"

#include "conversionqueue.h"
#include "pickers.h"

#include <QPointer>

#include <algorithm>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

QWindow *windowOf(QQuickItem *item)
{
    return item ? item->window() : nullptr;
}

} // namespace

bool WindowActions::carriesFiles(const QList<QUrl> &urls)
{
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
}

void WindowActions::addDropped(ConversionQueue *queue, const QList<QUrl> &urls)
{
    if (!queue)
        return;
    QPointer<ConversionQueue> target(queue);
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        QMetaObject::invokeMethod(
            queue,
            [target, url] {
                if (target)
                    target->add(ConversionQueue::expand({url}));
            },
            Qt::QueuedConnection);
    }
}

void WindowActions::pickFiles(ConversionQueue *queue, QQuickItem *over)
{
    QPointer<ConversionQueue> target(queue);
    Pickers::chooseFilesAndFolders(windowOf(over), sourcesMessage, [target](const QList<QUrl> &urls) {
        if (target)
            target->add(ConversionQueue::expand(urls));
    });
}

void WindowActions::pickOutput(ConversionQueue *queue, QQuickItem *over)
{
    QPointer<ConversionQueue> target(queue);
    Pickers::chooseFolder(windowOf(over), outputMessage, [target](const QUrl &folder) {
        if (target)
            target->setOutputDirectory(folder);
    });
}
