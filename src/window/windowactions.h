#pragma once

#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "conversionsettings.h"
#include "joblist.h"

#include <QQuickItem>

// What the main view does with dropped items and with the two open panels. Everything here runs
// on the main thread and reaches the job list and the settings only through their own operations.
class WindowActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static inline const QString sourcesMessage = QStringLiteral("Выберите видеофайлы или папку");
    static inline const QString outputMessage = QStringLiteral("Куда складывать готовые файлы");

    // True when at least one of `urls` names a local file or folder: only such drags are taken.
    Q_INVOKABLE static bool carriesFiles(const QList<QUrl> &urls);

    // Adds each dropped local item by its own add(expand([url])), in order, each as a separate
    // main-thread task after the drop itself has been answered. Other URLs are skipped.
    Q_INVOKABLE static void addDropped(JobList *list, const QList<QUrl> &urls);

    // The source panel: files and folders, several at once; the whole confirmed selection goes
    // to the list in one add(expand(urls)).
    Q_INVOKABLE static void pickFiles(JobList *list, QQuickItem *over);

    // The output-folder panel: a confirmed folder becomes the output folder; cancelling keeps
    // the current choice.
    Q_INVOKABLE static void pickOutput(ConversionSettings *settings, QQuickItem *over);
};
