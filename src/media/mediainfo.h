#pragma once

#include "audiotrack.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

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

    // The main picture: the video stream that carries the motion (never an attached cover nor a
    // picture track of one frame). width, height and videoCodec above describe this stream.
    qint64 videoStream = -1;  // ffprobe's overall stream index; -1 without a main picture
    qint64 videoOrdinal = -1; // its position among the video streams: the N of "0:v:N"
    qint64 sarNum = 0;        // sample (pixel) aspect ratio; 0:0 when not given
    qint64 sarDen = 0;
    int rotation = 0;      // display rotation in degrees, 0, 90, 180 or 270
    QString fieldOrder;    // "progressive", "tt", "bb", "tb", "bt", "unknown"; empty when not given
    QString colorTransfer; // "bt709", "smpte2084", "arib-std-b67", …; empty when not given
    QString colorSpace;
    int bitDepth = 0;                 // bits per sample of the picture; 0 when not known
    double frameRate = 0;             // average frames per second; 0 when not given
    std::optional<double> videoStart; // seconds on the source's timeline, when given
    std::optional<double> videoDuration; // seconds of the main picture alone, when given

    bool hasDataStreams = false; // data streams (timecode and others) beside picture and sound
    bool hasTimecode = false;    // a timecode track or a timecode tag

    // Interlaced by its field order (top or bottom field first).
    bool isInterlaced() const;
    // The field order to deinterlace with: the probe's, or bottom field first for standard
    // definition DV, which is always interlaced though the probe gives no order. Empty for a
    // progressive (or unknown) picture.
    QString interlacing() const;
    // High dynamic range by its transfer (PQ or HLG).
    bool isHdr() const;
    // Pixels that are not square (a sample aspect ratio other than 1:1).
    bool isAnamorphic() const;
    // The picture as it is shown: rotation and pixel aspect applied. 0 without a picture.
    qint64 displayWidth() const;
    qint64 displayHeight() const;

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

    // The probe a conversion is planned by: at the window's priority and without the short bound
    // of the list's probes in the background (a loaded machine may take long to answer), ended by
    // `cancelled` (a stop) or the way out. No value when ffprobe gave no answer (not found, not
    // started, ended, or an answer that is not ffprobe's JSON): `why` then says why, in Russian.
    // An answer that finds nothing readable in the file is an answer (ffmpeg tells the rest).
    static std::optional<MediaInfo> probeForRun(const QByteArray &nativePath,
                                                const std::function<bool()> &cancelled, QString *why);
    // A bound all the same, for an ffprobe that never ends.
    static constexpr int runProbeTimeoutMs = 10 * 60 * 1000;
};

Q_DECLARE_METATYPE(MediaInfo)
