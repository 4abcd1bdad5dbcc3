#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The picture a preset makes: a fixed frame the picture is fitted into with black bars, or a box
// the picture is brought inside.
struct Frame
{
    enum class Fit {
        Padded, // exactly width×height: the picture fitted inside, centred on black bars
        Inside, // at most width×height for a landscape picture; an upright one at most width tall
    };
    Fit fit = Fit::Inside;
    int width = 0;
    int height = 0;
};

// The video encoder and its options. Rates are in kbit/s; 0 (or empty) leaves an option out.
struct VideoFormat
{
    QString codec;   // ffmpeg encoder: "libx264", "mpeg4", "mpeg2video"
    QString tag;     // the codec tag written into the container ("XVID"), or empty
    QString profile; // "baseline"; empty: the encoder's own choice
    QString level;   // "3.0", "5"; empty: the encoder's own choice
    QString speed;   // the encoder's speed preset ("medium"), or empty
    int crf = 0;     // constant quality (x264)
    int qscale = 0;  // fixed quantiser (MPEG-4 Part 2)
    int bitrate = 0; // average rate
    int maxrate = 0; // rate cap, with its buffer
    int bufsize = 0;
    int frameRate = 0;       // fixed frames per second; 0 keeps the source's rate
    int keyframeSeconds = 0; // a keyframe at least this often (with a fixed rate)
    Frame frame;
};

// The audio encoder and its options.
struct AudioFormat
{
    QString codec;   // ffmpeg encoder: "aac", "libmp3lame", "mp2"
    QString profile; // "aac_low", or empty
    int channels = 2;
    int bitrate = 0;    // kbit/s
    int sampleRate = 0; // Hz; 0 keeps the source's rate
};

// One conversion profile, equal to another exactly when their ids are equal. What it makes is
// stated in typed fields; the ffmpeg options are built from them (`args`).
class Preset
{
    Q_GADGET
    QML_VALUE_TYPE(preset)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    Q_PROPERTY(QString ext MEMBER ext CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QStringList args READ args CONSTANT)
    Q_PROPERTY(bool hasVideo MEMBER hasVideo CONSTANT)

public:
    QString id;
    QString name;
    QString subtitle;
    QString detail;
    QString icon; // system symbol name

    // The container.
    QString ext;            // output file extension, without the dot
    QString muxer;          // ffmpeg's container format when the extension does not say it ("vob")
    bool fastStart = false; // the index at the front of an MP4, so playback starts at once

    bool hasVideo = true; // false: sound only, `video` unused
    VideoFormat video;
    AudioFormat audio;

    // The preset's own ffmpeg options, for a source that needs nothing adapted.
    QStringList args() const;

    friend bool operator==(const Preset &a, const Preset &b) { return a.id == b.id; }
};

size_t qHash(const Preset &preset, size_t seed = 0);

Q_DECLARE_METATYPE(Preset)

// The fixed catalogue.
namespace Presets {

// The eight presets in their fixed order.
const QList<Preset> &all();

// The first preset ("columbus").
const Preset &defaultPreset();

// The preset with `id`, or the default one when there is none.
Preset byId(const QString &id);

// The fit-inside-a-box filter of the head-unit presets.
QString fit(int width, int height);

// The frame's own filter: fit(w, h) for a padded frame, "scale=W:-2,format=yuv420p" for a box.
QString frameFilter(const Frame &frame);

// The ffmpeg options of `preset`, with `videoFilter` as its "-vf". A fixed frame rate is set with
// the output option "-r" when `rateOption` is true; otherwise the filter is expected to make it.
QStringList options(const Preset &preset, const QString &videoFilter, bool rateOption);

} // namespace Presets
