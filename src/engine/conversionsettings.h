#pragma once

#include "preset.h"
#include "trackchoice.h"

#include <QByteArray>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

// The choices the user makes for the conversions: the preset, which audio track to keep and
// where the outputs go. Written by the settings views; the batch runner reads them when each
// job starts, so a change applies to the jobs that start after it.
class ConversionSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings belong to a conversion queue")
    Q_PROPERTY(QString presetId READ presetId WRITE setPresetId NOTIFY presetChanged)
    Q_PROPERTY(Preset preset READ preset NOTIFY presetChanged)
    Q_PROPERTY(int trackChoice READ trackChoiceIndex WRITE setTrackChoiceIndex NOTIFY trackChoiceChanged)
    Q_PROPERTY(
        QUrl outputDirectory READ outputDirectory WRITE setOutputDirectory NOTIFY outputDirectoryChanged)
    // Why the output folder is not the one kept from the last launch; empty otherwise.
    Q_PROPERTY(QString folderNote READ folderNote NOTIFY folderNoteChanged)

public:
    explicit ConversionSettings(QObject *parent = nullptr);

    QString presetId() const { return m_preset.id; }
    void setPresetId(const QString &id);
    Preset preset() const { return m_preset; }
    void setPreset(const Preset &preset);

    int trackChoiceIndex() const { return int(m_trackChoice); }
    void setTrackChoiceIndex(int index);
    TrackChoice trackChoice() const { return m_trackChoice; }
    void setTrackChoice(TrackChoice choice);

    // None: a folder "Tarnel Converted" beside each source.
    QUrl outputDirectory() const { return m_outputDirectory; }
    void setOutputDirectory(const QUrl &url);
    // The same as a native path; empty for none.
    QByteArray outputDirectoryPath() const;

    // Set when a kept folder is not there; any choice of a folder (or of none) clears it.
    QString folderNote() const { return m_folderNote; }
    void setFolderNote(const QString &note);

signals:
    void presetChanged();
    void trackChoiceChanged();
    void outputDirectoryChanged();
    void folderNoteChanged();

private:
    Preset m_preset;
    TrackChoice m_trackChoice = TrackChoice::First;
    QUrl m_outputDirectory;
    QString m_folderNote;
};
