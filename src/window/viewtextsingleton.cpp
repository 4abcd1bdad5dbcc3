#include "viewtextsingleton.h"

#include "desktop.h"
#include "preset.h"
#include "trackchoice.h"

#include "scheduling.h"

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
    if (!output.isLocalFile()) {
        showInFileManager(output);
        return;
    }
    // Whether the output is still there is asked on a volume thread: a share that stopped
    // answering holds that thread, not the window. A second press while the answer is awaited
    // asks nothing more.
    if (m_revealPending)
        return;
    m_revealPending = true;
    Scheduling::answerOnVolume(
        this, [path = output.toLocalFile()] { return QFileInfo::exists(path); },
        [this, output](bool exists) {
            m_revealPending = false;
            if (!exists)
                emit revealFailed(ViewText::revealMissingText(output.fileName()));
            else
                showInFileManager(output);
        });
}

void ViewTextSingleton::showInFileManager(const QUrl &output)
{
    Desktop::revealFile(output, [self = QPointer<ViewTextSingleton>(this)](const QString &why) {
        if (self)
            emit self->revealFailed(why);
    });
}
