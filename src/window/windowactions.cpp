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
    // Each dropped item as its own add, in the order dropped; folders are walked in the background.
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            queue->addExpanded({url});
    }
}

void WindowActions::pickFiles(ConversionQueue *queue, QQuickItem *over)
{
    QPointer<ConversionQueue> target(queue);
    Pickers::chooseFilesAndFolders(windowOf(over), sourcesMessage, [target](const QList<QUrl> &urls) {
        if (target)
            target->addExpanded(urls);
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
