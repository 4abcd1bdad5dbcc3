/*
 * Static helpers the main view calls to turn drops and picker answers into job-list and settings
 * changes.
 */
#include "windowactions.h"

#include "pickers.h"

#include <QPointer>

#include <algorithm>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

QWindow *windowOf(QQuickItem *item)
{
    // A null item gives a null window, which is passed on to the pickers as is.
    return item ? item->window() : nullptr;
}

} // namespace

bool WindowActions::carriesFiles(const QList<QUrl> &urls)
{
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
}

void WindowActions::addDropped(JobList *list, const QList<QUrl> &urls)
{
    if (!list)
        return;
    // Each dropped item as its own add, in the order dropped; folders are walked in the background.
    for (const QUrl &url : urls) {
        // Non-local URLs, such as web links, are skipped one by one rather than refusing the whole
        // drop.
        if (url.isLocalFile())
            list->addExpanded({url});
    }
}

void WindowActions::pickFiles(JobList *list, QQuickItem *over)
{
    // Guards the list: if it is destroyed before the picker answers, the chosen URLs are dropped.
    QPointer<JobList> target(list);
    Pickers::chooseFilesAndFolders(windowOf(over), sourcesMessage, [target](const QList<QUrl> &urls) {
        if (target)
            target->addExpanded(urls);
    });
}

void WindowActions::pickOutput(ConversionSettings *settings, QQuickItem *over)
{
    QPointer<ConversionSettings> target(settings);
    Pickers::chooseFolder(windowOf(over), outputMessage, [target](const QUrl &folder) {
        if (target)
            target->setOutputDirectory(folder);
    });
}
