#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariantList>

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

// The command that installs ffmpeg on a system described by the text of an os-release file
// (`ID`, then each word of `ID_LIKE`): the system's own package manager for the Debian, Fedora,
// Arch and openSUSE families, else the Homebrew command.
QString installCommandFor(const QByteArray &osRelease);
// The same from the first of `paths` that can be read; the Homebrew command when none can.
QString installCommandFromFiles(const QStringList &paths);
// The same for the running system: Homebrew on macOS; elsewhere from /etc/os-release (or
// /usr/lib/os-release).
QString installCommand();
// The notice's explanation; the terminal is called by its name on each system.
QString installExplanation();
// `text` for a wrapping label that may break only between words: no break after a slash
// ("AVI/Xvid" stays whole), by a word joiner (U+2060) after each one.
QString breakBetweenWords(const QString &text);

// The reveal button's title: the file manager by its name on each system.
QString revealTitle();
// Why revealing failed: the output is gone, or nothing could show it.
QString revealMissingText(const QString &fileName);
QString revealFailedText();

// Fixed texts.
inline const QString homebrewCommand = QStringLiteral("brew install ffmpeg");
inline const QString nextToSource = QStringLiteral("Рядом с исходником");

} // namespace ViewText

// The same for QML, as the `ViewText` singleton of the window module.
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

public:
    explicit ViewTextSingleton(QObject *parent = nullptr);

    QString installCommand() const { return m_installCommand; }
    QString installExplanation() const { return ViewText::installExplanation(); }
    QString revealTitle() const { return ViewText::revealTitle(); }
    // The preset catalogue in its order (Preset values).
    QVariantList presets() const;
    // The segment titles of the audio track choices, in the order of their values.
    QStringList trackChoices() const;

    Q_INVOKABLE QString counter(int done, int total) const;
    Q_INVOKABLE QString folderLine(const QUrl &folder) const;
    Q_INVOKABLE QString breakBetweenWords(const QString &text) const
    {
        return ViewText::breakBetweenWords(text);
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
};
