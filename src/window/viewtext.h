#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "conversionqueue.h"
#include "job.h"

// The texts and choices of the header, the missing-ffmpeg notice and the settings panel that are
// built from values. The views only show what these give.
namespace ViewText {

// "2 из 5": jobs done of all jobs, shown in the header while a batch runs.
QString counter(qint64 done, qint64 total);

// The output folder line: the folder's own name, or "Рядом с исходником" without a folder.
QString folderLine(const QUrl &folder);

// The job whose output the reveal button shows: the last job in list order that is done; none
// while a batch runs.
Job *revealTarget(const QList<Job *> &jobs, bool running);

// Fixed texts.
inline const QString installCommand = QStringLiteral("brew install ffmpeg");
inline const QString nextToSource = QStringLiteral("Рядом с исходником");

} // namespace ViewText

// The same for QML, as the `ViewText` singleton of the window module.
class ViewTextSingleton : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ViewText)
    QML_SINGLETON
    Q_PROPERTY(QString installCommand READ installCommand CONSTANT)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(QStringList trackChoices READ trackChoices CONSTANT)

public:
    explicit ViewTextSingleton(QObject *parent = nullptr);

    QString installCommand() const { return ViewText::installCommand; }
    // The preset catalogue in its order (Preset values).
    QVariantList presets() const;
    // The segment titles of the audio track choices, in the order of their values.
    QStringList trackChoices() const;

    Q_INVOKABLE QString counter(int done, int total) const;
    Q_INVOKABLE QString folderLine(const QUrl &folder) const;
    // The reveal target of `queue`'s current list (see ViewText::revealTarget).
    Q_INVOKABLE Job *revealTarget(ConversionQueue *queue) const;

    // Puts the install command on the clipboard, replacing what was there.
    Q_INVOKABLE void copyInstallCommand() const;
    // Shows `job`'s output in the file manager; nothing when the job has none.
    Q_INVOKABLE void reveal(Job *job) const;
};
