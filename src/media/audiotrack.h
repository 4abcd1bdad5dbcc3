#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One audio stream of a source.
class AudioTrack
{
    Q_GADGET
    QML_VALUE_TYPE(audioTrack)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString language MEMBER language CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(qint64 channels MEMBER channels CONSTANT)

public:
    qint64 id = 0;    // position among the source's audio streams: the N of ffmpeg's "0:a:N"
    QString language; // language tag as ffprobe prints it ("rus", "eng"); empty when none
    QString title;    // title tag; empty when none
    qint64 channels = 2;
    qint64 streamIndex = -1;         // ffprobe's overall stream index; -1 when not known
    qint64 sampleRate = 0;           // Hz; 0 when not given
    std::optional<double> startTime; // seconds on the source's timeline, when given
    // Flagged as commentary, or as made for the visually or hearing impaired: not the main sound.
    bool secondary = false;
    std::optional<double> duration; // seconds of this stream alone, when given

    // Identity is the four fields a listener tells tracks apart by; the rest is technical detail.
    friend bool operator==(const AudioTrack &a, const AudioTrack &b)
    {
        return a.id == b.id && a.language == b.language && a.title == b.title && a.channels == b.channels;
    }
};

size_t qHash(const AudioTrack &track, size_t seed = 0);

Q_DECLARE_METATYPE(AudioTrack)
