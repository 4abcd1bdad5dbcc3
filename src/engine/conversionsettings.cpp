/*
 * Holds the user's conversion choices and emits each change signal only when the stored value
 * really differs, so views bound to these properties are not told of writes that change nothing.
 */
#include "conversionsettings.h"

#include "nativeurl.h"

ConversionSettings::ConversionSettings(QObject *parent) : QObject(parent), m_preset(Presets::defaultPreset()) {}

void ConversionSettings::setPresetId(const QString &id)
{
    setPreset(Presets::byId(id));
}

void ConversionSettings::setPreset(const Preset &preset)
{
    // Presets are compared by id alone, so a preset with the same id but other fields does not
    // replace the one held.
    if (m_preset.id == preset.id)
        return;
    m_preset = preset;
    emit presetChanged();
}

void ConversionSettings::setTrackChoiceIndex(int index)
{
    const QList<TrackChoice> all = TrackChoices::allCases();
    // An index outside the list of track choices is ignored, and the current choice stays.
    if (index < 0 || index >= all.size())
        return;
    setTrackChoice(all.at(index));
}

void ConversionSettings::setTrackChoice(TrackChoice choice)
{
    if (m_trackChoice == choice)
        return;
    m_trackChoice = choice;
    emit trackChoiceChanged();
}

void ConversionSettings::setOutputDirectory(const QUrl &url)
{
    // The note is cleared before the equality test, so choosing the same folder again still clears
    // it.
    setFolderNote({});
    if (m_outputDirectory == url)
        return;
    m_outputDirectory = url;
    emit outputDirectoryChanged();
}

QByteArray ConversionSettings::outputDirectoryPath() const
{
    // An empty URL means the default folder beside each source, so it gives an empty path rather
    // than a converted one.
    return m_outputDirectory.isEmpty() ? QByteArray() : NativeUrl::path(m_outputDirectory);
}

void ConversionSettings::setFolderNote(const QString &note)
{
    if (m_folderNote == note)
        return;
    m_folderNote = note;
    emit folderNoteChanged();
}
