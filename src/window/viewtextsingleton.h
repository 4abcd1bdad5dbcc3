#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "job.h"
#include "platformtexts.h"
#include "viewtext.h"

// The texts of ViewText and PlatformTexts for QML, as the `ViewText` singleton of the window
// module, with the two things the notice and the settings panel ask of the desktop.
class ViewTextSingleton : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ViewText)
    QML_SINGLETON
    Q_PROPERTY(QString installCommand READ installCommand CONSTANT)
    Q_PROPERTY(QString installExplanation READ installExplanation CONSTANT)
    Q_PROPERTY(QString revealTitle READ revealTitle CONSTANT)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(QStringList trackChoices READ trackChoices CONSTANT)
    Q_PROPERTY(QString quitQuestion MEMBER m_quitQuestion CONSTANT)
    Q_PROPERTY(QString quitExplanation MEMBER m_quitExplanation CONSTANT)
    Q_PROPERTY(QString quitStay MEMBER m_quitStay CONSTANT)
    Q_PROPERTY(QString quitLeave MEMBER m_quitLeave CONSTANT)

public:
    explicit ViewTextSingleton(QObject *parent = nullptr);

    // The command of the running system, read once.
    QString installCommand() const { return m_installCommand; }
    QString installExplanation() const { return PlatformTexts::installExplanation; }
    QString revealTitle() const { return PlatformTexts::revealTitle; }
    // The preset catalogue in its order (Preset values).
    QVariantList presets() const;
    // The segment titles of the audio track choices, in the order of their values.
    QStringList trackChoices() const;

    Q_INVOKABLE QString counter(int done, int total) const { return ViewText::counter(done, total); }
    Q_INVOKABLE QString folderLine(const QUrl &folder) const { return ViewText::folderLine(folder); }
    Q_INVOKABLE QString breakBetweenWords(const QString &text) const
    {
        return ViewText::breakBetweenWords(text);
    }

    Q_INVOKABLE QString failureText(const QString &message) const { return ViewText::failureText(message); }
    Q_INVOKABLE bool asksBeforeClosing(bool batchRunning, bool sessionEnding) const
    {
        return ViewText::asksBeforeClosing(batchRunning, sessionEnding);
    }

    // Puts the install command shown on the clipboard, replacing what was there.
    Q_INVOKABLE void copyInstallCommand() const;
    // Shows `job`'s output in the file manager; nothing when the job has none. When the file is
    // gone, or neither a file manager nor the folder could be opened, `revealFailed` says why.
    Q_INVOKABLE void reveal(Job *job);

signals:
    void revealFailed(const QString &message);

private:
    const QString m_installCommand;
    const QString m_quitQuestion = ViewText::quitQuestion;
    const QString m_quitExplanation = ViewText::quitExplanation;
    const QString m_quitStay = ViewText::quitStay;
    const QString m_quitLeave = ViewText::quitLeave;
};
