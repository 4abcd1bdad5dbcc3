#include "transcodeplan.h"

#include <cmath>

namespace TranscodePlan {

namespace {

std::optional<AudioTrack> trackOf(const MediaInfo &info, std::optional<qint64> audioStream)
{
    if (!audioStream)
        return std::nullopt;
    for (const AudioTrack &track : info.tracks) {
        if (track.id == *audioStream)
            return track;
    }
    return std::nullopt;
}

// How a picture meets a preset's box (a box preset, a known picture size).
struct BoxFit
{
    bool upright = false; // the box is square: the picture at most the box's width tall
    bool narrow = false;  // landscape, narrower than the box: its height decides
    bool smaller = false; // inside the box already: the picture keeps its size
};

std::optional<BoxFit> boxFit(const Preset &preset, const MediaInfo &info)
{
    const Frame &frame = preset.video.frame;
    const qint64 w = info.displayWidth();
    const qint64 h = info.displayHeight();
    if (!preset.hasVideo || frame.fit != Frame::Fit::Inside || w <= 0 || h <= 0)
        return std::nullopt;
    BoxFit fit;
    if (h > w) {
        fit.upright = true;
        fit.smaller = h < frame.width;
    } else if (2 * std::llround(double(frame.width) * double(h) / (2.0 * double(w))) > frame.height) {
        // Brought to the box's width (the height rounded to even as ffmpeg's "-2" does) it would
        // be taller than the box: the height decides.
        fit.narrow = true;
        fit.smaller = h < frame.height;
    } else {
        // As wide as the box's shape or wider: the box's width decides, as it always has.
        fit.smaller = w < frame.width;
    }
    return fit;
}

// The source's rate is known and differs from the preset's fixed one.
bool needsRateFilter(const Preset &preset, const MediaInfo &info)
{
    const int rate = preset.video.frameRate;
    return preset.hasVideo && rate > 0 && info.width > 0 && info.frameRate > 0 &&
           std::abs(info.frameRate - rate) > 0.001;
}

} // namespace

Streams streams(const Preset &preset, const MediaInfo &info, TrackChoice choice)
{
    Streams s;
    s.audioStream = TrackChoices::index(choice, info.tracks);
    const bool knowsAnything =
        info.duration > 0 || info.width > 0 || !info.videoCodec.isEmpty() || !info.tracks.isEmpty();
    if (!knowsAnything)
        return s;
    const bool hasVideo = info.width > 0 || !info.videoCodec.isEmpty();
    const bool hasAudio = !info.tracks.isEmpty();
    if (preset.hasVideo && !hasVideo)
        s.lack = Streams::Lack::Video;
    else if (!preset.hasVideo && !hasAudio)
        s.lack = Streams::Lack::Audio;
    else if (!hasAudio)
        s.audioStream.reset(); // the picture alone
    return s;
}

QList<Trait> traits(const Preset &preset, const MediaInfo &info, std::optional<qint64> audioStream)
{
    QList<Trait> found;
    if (preset.hasVideo) {
        if (info.videoStream >= 0 && info.videoOrdinal > 0)
            found << Trait::PictureNotFirst;
        if (!info.interlacing().isEmpty())
            found << Trait::Interlaced;
        if (info.isAnamorphic())
            found << Trait::Anamorphic;
        // A padded frame already fits any shape; only a box can be overflowed or underfilled.
        if (const std::optional<BoxFit> fit = boxFit(preset, info)) {
            if (fit->upright)
                found << Trait::Upright;
            if (fit->narrow)
                found << Trait::Narrow;
            if (fit->smaller)
                found << Trait::SmallerThanBox;
        }
        if (info.isHdr())
            found << Trait::Hdr;
        if (needsRateFilter(preset, info))
            found << Trait::FrameRate;
    }
    const std::optional<AudioTrack> track = trackOf(info, audioStream);
    if (preset.hasVideo && track && track->startTime && info.videoStart &&
        *track->startTime - *info.videoStart > lateAudioThreshold)
        found << Trait::LateAudio;
    if (track && track->sampleRate > 48000 && preset.audio.sampleRate <= 0)
        found << Trait::HighSampleRate;
    if (track && track->channels > preset.audio.channels)
        found << Trait::Downmix;
    if (preset.hasVideo && info.hasTimecode && preset.ext == QLatin1String("mp4"))
        found << Trait::Timecode;
    return found;
}

QString downmixFilter()
{
    return QStringLiteral("aformat=channel_layouts=stereo,alimiter=limit=0.891:level=0:latency=1");
}

QString audioFilter(const Preset &preset, const MediaInfo &info, std::optional<qint64> audioStream)
{
    const QList<Trait> found = traits(preset, info, audioStream);
    QStringList chain;
    // Sound that starts late gets real silence in front, so every container starts it with the
    // picture (an AVI has no way to say "later"; many players ignore an MP4 edit list). A container
    // with an anchored start gets it whatever the probe says: decoders stamp their first samples
    // later than the stream's start (WMA by 60 to 90 ms).
    if (found.contains(Trait::LateAudio) || preset.anchoredStart)
        chain << QStringLiteral("aresample=first_pts=0");
    if (found.contains(Trait::Downmix))
        chain << downmixFilter();
    return chain.join(QLatin1Char(','));
}

QString toneMapFilter(const MediaInfo &info)
{
    const QString matrix =
        info.colorSpace == QLatin1String("bt2020c") ? QStringLiteral("bt2020c") : QStringLiteral("bt2020nc");
    // To linear light, tone-map in floating-point RGB with BT.709 primaries, then back to 8-bit
    // BT.709 video range. The curve keeps everything below half of SDR white as it is and rolls
    // off only above it, so the picture is as bright as its SDR form (mean luma 113 against 121 on
    // the test pattern; a filmic curve over the whole range gave 83, a darker picture).
    return QStringLiteral("zscale=tin=") + info.colorTransfer + QStringLiteral(":min=") + matrix +
           QStringLiteral(":pin=bt2020:t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                          "tonemap=tonemap=mobius:param=0.5:desat=0,zscale=t=bt709:m=bt709:r=tv,"
                          "format=yuv420p");
}

QString videoFilter(const Preset &preset, const MediaInfo &info)
{
    if (!preset.hasVideo)
        return {};
    const Frame &frame = preset.video.frame;
    const QString own = Presets::ownVideoFilter(preset);
    const QList<Trait> found = traits(preset, info, std::nullopt);
    const bool hdr = found.contains(Trait::Hdr);
    const bool reshaped = found.contains(Trait::Interlaced) || found.contains(Trait::Anamorphic) ||
                          found.contains(Trait::Upright) || found.contains(Trait::Narrow) ||
                          found.contains(Trait::SmallerThanBox) || hdr;
    // The rate is made by the filter for another source rate, and always for an anchored start
    // (the preset's own filter then ends with it).
    const bool filteredRate = found.contains(Trait::FrameRate) || preset.anchoredStart;
    const QString fps = Presets::rateFilter(preset);
    const QString rate = filteredRate && !fps.isEmpty() ? QLatin1Char(',') + fps : QString();
    if (!reshaped)
        return preset.anchoredStart ? own : own + rate;

    QStringList chain;
    // Fields are woven back into frames before anything is scaled. With the order from the probe
    // only frames flagged as interlaced are touched; DV's assumed order holds for every frame.
    const QString fields = info.interlacing();
    if (info.isInterlaced())
        chain << QStringLiteral("bwdif=mode=send_frame:parity=auto:deint=interlaced");
    else if (!fields.isEmpty())
        chain << QStringLiteral("bwdif=mode=send_frame:parity=%1:deint=all")
                     .arg(fields == QLatin1String("bb") ? QStringLiteral("bff") : QStringLiteral("tff"));
    // The picture as it is meant to be seen: stretched by its pixel aspect, with square pixels.
    if (found.contains(Trait::Anamorphic))
        chain << QStringLiteral("scale=trunc(iw*sar/2)*2:ih,setsar=1");

    // Tone mapping runs after the picture has been brought to its output size (less to convert)
    // and before it is reduced to 8 bits.
    const QString w = QString::number(frame.width);
    const QString h = QString::number(frame.height);
    if (frame.fit == Frame::Fit::Padded) {
        const QString scale = QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease").arg(w, h);
        if (hdr) {
            // The tone mapper works on whole 4:2:0 pixels: even sizes.
            chain << scale + QStringLiteral(":force_divisible_by=2") << toneMapFilter(info);
        } else {
            chain << scale;
        }
        chain << QStringLiteral("pad=%1:%2:(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuv420p").arg(w, h);
    } else {
        if (found.contains(Trait::SmallerThanBox)) {
            // Enlarging adds no detail, only size and time: the picture keeps its own size,
            // made even for 4:2:0.
            chain << QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2");
        } else if (found.contains(Trait::Upright)) {
            // The width is the long side of a square box: an upright picture gets it as its height.
            chain << QStringLiteral("scale='if(gte(iw,ih),%1,-2)':'if(gte(iw,ih),-2,%1)'").arg(w);
        } else if (found.contains(Trait::Narrow)) {
            chain << QStringLiteral("scale=-2:%1").arg(h);
        } else {
            chain << QStringLiteral("scale=%1:-2").arg(w);
        }
        if (hdr)
            chain << toneMapFilter(info);
        chain << QStringLiteral("setsar=1,format=yuv420p");
    }
    return chain.join(QLatin1Char(',')) + rate;
}

QStringList arguments(const QString &source, const QString &output, const Preset &preset,
                      const MediaInfo &info, std::optional<qint64> audioStream)
{
    const QList<Trait> found = traits(preset, info, audioStream);

    QStringList args = {QStringLiteral("-y"),    QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                        QStringLiteral("error"), QStringLiteral("-i"),           source};
    if (preset.hasVideo) {
        // The first video stream may be a cover or a one-frame picture: the main picture is then
        // named by its index in the file.
        const QString picture = found.contains(Trait::PictureNotFirst)
                                    ? QStringLiteral("0:") + QString::number(info.videoStream)
                                    : QStringLiteral("0:v:0");
        args << QStringLiteral("-map") << picture;
    }
    if (audioStream)
        args << QStringLiteral("-map") << QStringLiteral("0:a:") + QString::number(*audioStream);
    if (!preset.hasVideo)
        args << QStringLiteral("-vn");
    args << QStringLiteral("-sn") << QStringLiteral("-dn") << QStringLiteral("-map_chapters")
         << QStringLiteral("-1");

    args << Presets::options(preset, videoFilter(preset, info),
                             !found.contains(Trait::FrameRate) && !preset.anchoredStart,
                             audioStream ? audioFilter(preset, info, audioStream) : QString());

    if (found.contains(Trait::HighSampleRate))
        args << QStringLiteral("-ar") << QStringLiteral("48000");
    // The MP4 muxer writes a timecode track of its own from the source's timecode.
    if (found.contains(Trait::Timecode))
        args << QStringLiteral("-write_tmcd") << QStringLiteral("0");

    args << QStringLiteral("-progress") << QStringLiteral("pipe:2") << QStringLiteral("-nostats") << output;
    return args;
}

} // namespace TranscodePlan
