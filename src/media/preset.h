#pragma once

#include "audioformat.h"
#include "videoformat.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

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
    QString muxer{};          // ffmpeg's container format when the extension does not say it ("vob")
    bool fastStart = false; // the index at the front of an MP4, so playback starts at once
    // The container cannot store a stream that starts after zero (AVI, MP3): every stream is made
    // to start at zero of the source's timeline (silence or the first picture in front), and the
    // picture's timestamps run on from zero without a gap.
    bool anchoredStart = false;

    bool hasVideo = true; // false: sound only, `video` unused
    VideoFormat video{};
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

// The frame's own filter: fit(w, h) for a padded frame, "scale=W:-2,setsar=1,format=yuv420p" for a
// box (square pixels: the even height rounds the shape a little, which the scaler would otherwise
// keep as a pixel aspect such as 1280:1281).
QString frameFilter(const Frame &frame);

// The filter that makes the preset's fixed frame rate: "fps=25", or "fps=25:start_time=0" for a
// container with an anchored start (the first picture repeated back to zero). Empty without a
// fixed rate.
QString rateFilter(const Preset &preset);

// The preset's own "-vf": its frame filter, followed by its rate filter when the container's
// start is anchored.
QString ownVideoFilter(const Preset &preset);

// The preset's own "-af" ("aresample=first_pts=0" for an anchored start), or empty.
QString ownAudioFilter(const Preset &preset);

// The ffmpeg options of `preset`, with `videoFilter` as its "-vf" and `audioFilter` (when not
// empty) as its "-af". A fixed frame rate is set with the output option "-r" when `rateOption` is
// true; otherwise the filter is expected to make it.
QStringList options(const Preset &preset, const QString &videoFilter, bool rateOption,
                    const QString &audioFilter = {});

} // namespace Presets
