/*
 * Keeps the user's choices in a Qt settings file (INI format) and restores them at start. The
 * constructor first restores the preset and track, then connects the settings' change signals so
 * that each later change is written. Every write runs on a one-thread pool with its own settings
 * object, in the order asked. A kept output folder is checked on another thread. Its result is
 * applied in `folderLookedAt` only if the user has not chosen a folder first; `keepFolder` marks
 * that by setting `m_folderSettled`.
 */
#include "rememberedchoices.h"

#include "files.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

const QString presetKey = QStringLiteral("choices/preset");
const QString trackKeyName = QStringLiteral("choices/trackChoice");
const QString folderKey = QStringLiteral("choices/outputDirectory");
const QString windowKey = QStringLiteral("window/size");

std::unique_ptr<QSettings> openStore()
{
    return std::make_unique<QSettings>(RememberedChoices::filePath(), QSettings::IniFormat);
}

} // namespace

QString RememberedChoices::filePath()
{
    // GenericConfigLocation is $XDG_CONFIG_HOME, else ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tarnel/tarnel.conf");
}

RememberedChoices::RememberedChoices(ConversionSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_store(openStore())
{
    // One thread only: two quick changes of the same key land in the order made, so the later
    // value wins on the disk.
    m_writer.setMaxThreadCount(1);
    m_restoring = true;
    // With no kept preset the settings keep their own.
    if (const QString id = m_store->value(presetKey).toString(); !id.isEmpty())
        m_settings.setPreset(Presets::byId(id));
    // A missing or unknown track key reads as the first track.
    m_settings.setTrackChoice(trackFromKey(m_store->value(trackKeyName).toString()));
    m_restoring = false;

    connect(&m_settings, &ConversionSettings::presetChanged, this, &RememberedChoices::keepPreset);
    connect(&m_settings, &ConversionSettings::trackChoiceChanged, this, &RememberedChoices::keepTrack);
    connect(&m_settings, &ConversionSettings::outputDirectoryChanged, this, &RememberedChoices::keepFolder);

    // The folder is not set here; it waits for the check below.
    m_keptFolder = m_store->value(folderKey).toString();
    // Nothing kept: settled at once, with no check and no signal.
    if (m_keptFolder.isEmpty()) {
        m_folderSettled = true;
        return;
    }
    // A stick that is not plugged in, a network share that does not answer: never on the main thread.
    connect(&m_folderCheck, &QFutureWatcher<bool>::finished, this, &RememberedChoices::folderLookedAt);
    // The path is encoded and captured by value, so the worker thread touches no member.
    m_folderCheck.setFuture(QtConcurrent::run(
        [path = QFile::encodeName(m_keptFolder)] { return Files::kind(path) == Files::Kind::Folder; }));
}

RememberedChoices::~RememberedChoices()
{
    // The look at the folder may still be blocked on a volume that does not answer; it only
    // returns a value, so it is left to end on its own.
    disconnect(&m_folderCheck, nullptr, this, nullptr);
    // Writes still queued are finished before the object goes, so a change made just before
    // closing is kept.
    m_writer.waitForDone();
}

void RememberedChoices::write(const QString &key, const QVariant &value)
{
    // Each write opens its own settings object on the writer thread, leaving `m_store` to the main
    // thread.
    m_writer.start([key, value] {
        const auto store = openStore();
        // An invalid value removes the key; `keepFolder` passes one for the folder beside the
        // source.
        if (value.isValid())
            store->setValue(key, value);
        else
            store->remove(key);
        store->sync();
    });
}

void RememberedChoices::folderLookedAt()
{
    const QString folder = std::exchange(m_keptFolder, QString());
    // The user chose a folder (or none) while it was being looked at: that choice stands.
    if (!m_folderSettled) {
        // Set while applying the found folder, so `keepFolder` writes nothing back and a missing
        // folder's kept path stays for the next launch.
        m_restoring = true;
        if (m_folderCheck.result())
            m_settings.setOutputDirectory(QUrl::fromLocalFile(folder));
        else
            m_settings.setFolderNote(missingFolderNote(folder));
        m_restoring = false;
        m_folderSettled = true;
        emit folderSettledChanged();
    }
}

void RememberedChoices::keepPreset()
{
    if (m_restoring)
        return;
    write(presetKey, m_settings.preset().id);
}

void RememberedChoices::keepTrack()
{
    if (m_restoring)
        return;
    write(trackKeyName, trackKey(m_settings.trackChoice()));
}

void RememberedChoices::keepFolder()
{
    if (m_restoring)
        return;
    // A folder chosen before the check ends settles the question, and `folderLookedAt` then
    // ignores the check's result.
    if (!m_folderSettled) {
        m_folderSettled = true;
        emit folderSettledChanged();
    }
    const QByteArray path = m_settings.outputDirectoryPath();
    write(folderKey, path.isEmpty() ? QVariant() : QVariant(QFile::decodeName(path)));
}

QSize RememberedChoices::windowSize() const
{
    return m_store->value(windowKey).toSize();
}

void RememberedChoices::keepWindowSize(const QSize &size)
{
    // An invalid size, such as an empty one, is not kept.
    if (!size.isValid())
        return;
    write(windowKey, size);
}

QString RememberedChoices::missingFolderNote(const QString &path)
{
    // For example "/media/stick/Cars/" gives "Cars"; for "/" the last section is empty and the
    // whole path is shown instead.
    QString name = QDir::cleanPath(path).section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        name = path;
    return QStringLiteral("Папки «") + name + QStringLiteral("» нет — сохраняю рядом с исходником");
}

QString RememberedChoices::trackKey(TrackChoice choice)
{
    switch (choice) {
    case TrackChoice::Russian:
        return QStringLiteral("russian");
    case TrackChoice::English:
        return QStringLiteral("english");
    case TrackChoice::First:
        break;
    }
    // Reached by `First`, so any choice with no own word is kept as "first".
    return QStringLiteral("first");
}

TrackChoice RememberedChoices::trackFromKey(const QString &key)
{
    if (key == QLatin1String("russian"))
        return TrackChoice::Russian;
    if (key == QLatin1String("english"))
        return TrackChoice::English;
    return TrackChoice::First;
}

QString RememberedChoices::panelFolder(const QString &panel)
{
    // A fresh settings object reads the file directly on the calling thread.
    return openStore()->value(QStringLiteral("panels/") + panel).toString();
}

void RememberedChoices::keepPanelFolder(const QString &panel, const QString &folder)
{
    // Written and flushed at once on the calling thread, not through the writer pool.
    const auto store = openStore();
    store->setValue(QStringLiteral("panels/") + panel, folder);
    store->sync();
}
