#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One audio stream of a source.
class AudioTrack
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString language MEMBER language CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(qint64 channels MEMBER channels CONSTANT)

public:
    qint64 id = 0;      // position among the source's audio streams: the N of ffmpeg's "0:a:N"
    QString language;   // language tag as ffprobe prints it ("rus", "eng"); empty when none
    QString title;      // title tag; empty when none
    qint64 channels = 2;

    friend bool operator==(const AudioTrack &, const AudioTrack &) = default;
};

size_t qHash(const AudioTrack &track, size_t seed = 0);

// What ffprobe reported about a source. Zero or empty means ffprobe gave no value.
class MediaInfo
{
    Q_GADGET
    QML_VALUE_TYPE(mediaInfo)
    Q_PROPERTY(double duration MEMBER duration CONSTANT)
    Q_PROPERTY(qint64 width MEMBER width CONSTANT)
    Q_PROPERTY(qint64 height MEMBER height CONSTANT)
    Q_PROPERTY(QString videoCodec MEMBER videoCodec CONSTANT)
    Q_PROPERTY(QString resolution READ resolution CONSTANT)
    Q_PROPERTY(QString durationText READ durationText CONSTANT)

public:
    double duration = 0; // seconds, from the container
    qint64 width = 0;    // of the chosen video stream
    qint64 height = 0;
    QString videoCodec;
    QList<AudioTrack> tracks;

    // "1920×1080", or "—" without a picture width.
    QString resolution() const;
    // "0:07", "4:05", "1:00:00"; "—" without a positive duration.
    QString durationText() const;

    // Runs ffprobe on the file at `path` (bounded in time) and reads its answer. Never fails:
    // whatever cannot be learned keeps its empty value. Blocks the calling thread.
    static MediaInfo probe(const QString &path);

    // The reading of ffprobe's JSON answer, on its own.
    static MediaInfo fromJson(const QByteArray &json);

    // The seven ffprobe arguments for `path`.
    static QStringList probeArguments(const QString &path);

    // Native-path form of probe, for names that are not valid UTF-8.
    static MediaInfo probe(const QByteArray &nativePath);

    // How long ffprobe may take before it is killed and the empty record returned.
    static constexpr int probeTimeoutMs = 20000;
};

Q_DECLARE_METATYPE(MediaInfo)
Q_DECLARE_METATYPE(AudioTrack)
