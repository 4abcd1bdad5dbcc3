#pragma once

#include "conversionsettings.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QVariant>

#include <memory>

class QSettings;

// The choices that stay between launches: the preset, the audio track rule, the output folder,
// the window's size and where each open panel was last confirmed. Kept with Qt's settings in the
// XDG config folder ($XDG_CONFIG_HOME/tarnel/tarnel.conf, ~/.config by default).
//
// A kept output folder is looked at off the main thread before it is used: one that is no longer
// there (the stick is not plugged in) leaves the window with «Рядом с исходником» and a short note
// in the folder line; the kept choice itself stays until the user picks another, so the folder is
// back the next time the stick is there.
class RememberedChoices : public QObject
{
    Q_OBJECT

public:
    // The settings file in the user's config folder.
    static QString filePath();

    // Restores what was kept into `settings` (the folder once it has been found) and from then on
    // keeps every change the user makes.
    explicit RememberedChoices(ConversionSettings &settings, QObject *parent = nullptr);
    ~RememberedChoices() override;

    // True once the kept output folder has been looked at (at once when none was kept).
    bool folderSettled() const { return m_folderSettled; }

    // The window's size when it was last closed; empty when none was kept.
    QSize windowSize() const;
    void keepWindowSize(const QSize &size);

    // The note shown under the folder line when the kept folder `path` is not there.
    static QString missingFolderNote(const QString &path);

    // How a track choice is kept: "first", "russian", "english".
    static QString trackKey(TrackChoice choice);
    static TrackChoice trackFromKey(const QString &key);

    // The folder where an open panel ("sources", "output") was last confirmed; empty when none.
    // Usable without an instance: the panels are not tied to one window.
    static QString panelFolder(const QString &panel);
    static void keepPanelFolder(const QString &panel, const QString &folder);

signals:
    void folderSettledChanged();

private:
    void keepPreset();
    void keepTrack();
    void keepFolder();
    void folderLookedAt();
    // Writes one kept value (none: removes it) off the main thread, in the order asked.
    void write(const QString &key, const QVariant &value);

    ConversionSettings &m_settings;
    std::unique_ptr<QSettings> m_store;
    QString m_keptFolder; // the folder being looked at; empty when settled
    bool m_folderSettled = false;
    bool m_restoring = false;
    QFutureWatcher<bool> m_folderCheck;
    QThreadPool m_writer; // one thread: the writes keep their order; waited for on the way out
};
