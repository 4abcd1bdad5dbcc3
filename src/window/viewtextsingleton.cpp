/*
 * Exposes ViewText and PlatformTexts to QML as one singleton and performs its two desktop actions:
 * copying the install command and revealing a job's output.
 */
#include "viewtextsingleton.h"

#include "desktop.h"
#include "preset.h"
#include "trackchoice.h"

#include <QFileInfo>
#include <QPointer>

ViewTextSingleton::ViewTextSingleton(QObject *parent)
    : QObject(parent), m_installCommand(PlatformTexts::installCommand())
{
}

QVariantList ViewTextSingleton::presets() const
{
    QVariantList list;
    for (const Preset &preset : Presets::all())
        list.append(QVariant::fromValue(preset));
    return list;
}

QStringList ViewTextSingleton::trackChoices() const
{
    QStringList titles;
    for (TrackChoice choice : TrackChoices::allCases())
        titles.append(TrackChoices::rawValue(choice));
    return titles;
}

void ViewTextSingleton::copyInstallCommand() const
{
    Desktop::copyText(m_installCommand);
}

void ViewTextSingleton::reveal(Job *job)
{
    if (!job || job->outputURL().isEmpty())
        return;
    const QUrl output = job->outputURL();
    // Only local files are checked for existence first; other URLs go straight to the desktop.
    if (output.isLocalFile() && !QFileInfo::exists(output.toLocalFile())) {
        emit revealFailed(ViewText::revealMissingText(output.fileName()));
        return;
    }
    // The QPointer turns null if the singleton is destroyed before the failure callback runs, and
    // then no signal is emitted.
    Desktop::revealFile(output, [self = QPointer<ViewTextSingleton>(this)](const QString &why) {
        if (self)
            emit self->revealFailed(why);
    });
}
