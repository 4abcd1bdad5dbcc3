#include "transcodeplan.h"

#include <QRegularExpression>

namespace TranscodePlan {

namespace {

// The head-unit presets fit the picture into a fixed frame with bars ("scale=W:H:…decrease,pad=…");
// the general presets fix the width and let the height follow ("scale=W:-2,…").
const QRegularExpression &framedFilter()
{
    static const QRegularExpression re(
        QStringLiteral("^scale=(\\d+):(\\d+):force_original_aspect_ratio=decrease,(pad=.*)$"));
    return re;
}

const QRegularExpression &widthFilter()
{
    static const QRegularExpression re(QStringLiteral("^scale=(\\d+):-2,(.*)$"));
    return re;
}

qsizetype optionIndex(const QStringList &args, QLatin1String option)
{
    const qsizetype at = args.indexOf(option);
    return at >= 0 && at + 1 < args.size() ? at : -1;
}

QString presetFilter(const Preset &preset)
{
    const qsizetype at = optionIndex(preset.args, QLatin1String("-vf"));
    return at >= 0 ? preset.args.at(at + 1) : QString();
}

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

bool isUpright(const MediaInfo &info)
{
    return info.displayHeight() > info.displayWidth();
}

} // namespace

QList<Trait> traits(const Preset &preset, const MediaInfo &info, std::optional<qint64> audioStream)
{
    QList<Trait> found;
    if (preset.hasVideo) {
        if (info.videoStream >= 0 && info.videoOrdinal > 0)
            found << Trait::PictureNotFirst;
        if (info.isInterlaced())
            found << Trait::Interlaced;
        if (info.isAnamorphic())
            found << Trait::Anamorphic;
        // A framed preset already fits any shape into its frame; only a fixed width can overflow.
        if (isUpright(info) && widthFilter().match(presetFilter(preset)).hasMatch())
            found << Trait::Upright;
        if (info.isHdr())
            found << Trait::Hdr;
    }
    const std::optional<AudioTrack> track = trackOf(info, audioStream);
    if (preset.hasVideo && track && track->startTime && info.videoStart &&
        *track->startTime - *info.videoStart > lateAudioThreshold)
        found << Trait::LateAudio;
    if (track && track->sampleRate > 48000 && !preset.args.contains(QLatin1String("-ar")))
        found << Trait::HighSampleRate;
    if (preset.hasVideo && info.hasTimecode && preset.ext == QLatin1String("mp4"))
        found << Trait::Timecode;
    return found;
}

QString toneMapFilter(const MediaInfo &info)
{
    const QString matrix =
        info.colorSpace == QLatin1String("bt2020c") ? QStringLiteral("bt2020c") : QStringLiteral("bt2020nc");
    // To linear light, tone-map in floating-point RGB with BT.709 primaries, then back to 8-bit
    // BT.709 video range.
    return QStringLiteral("zscale=tin=") + info.colorTransfer + QStringLiteral(":min=") + matrix +
           QStringLiteral(":pin=bt2020:t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                          "tonemap=tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p");
}

QString videoFilter(const Preset &preset, const MediaInfo &info)
{
    const QString own = presetFilter(preset);
    const QList<Trait> found = traits(preset, info, std::nullopt);
    const bool interlaced = found.contains(Trait::Interlaced);
    const bool anamorphic = found.contains(Trait::Anamorphic);
    const bool upright = found.contains(Trait::Upright);
    const bool hdr = found.contains(Trait::Hdr);
    if (own.isEmpty() || !(interlaced || anamorphic || upright || hdr))
        return own;

    QStringList chain;
    // Fields are woven back into frames before anything is scaled; only frames flagged as
    // interlaced are touched.
    if (interlaced)
        chain << QStringLiteral("bwdif=mode=send_frame:parity=auto:deint=interlaced");
    // The picture as it is meant to be seen: stretched by its pixel aspect, with square pixels.
    if (anamorphic)
        chain << QStringLiteral("scale=trunc(iw*sar/2)*2:ih,setsar=1");

    // Tone mapping runs after the picture has been brought to its output size (less to convert)
    // and before it is reduced to 8 bits.
    if (const QRegularExpressionMatch framed = framedFilter().match(own); framed.hasMatch()) {
        const QString scale = QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease")
                                  .arg(framed.captured(1), framed.captured(2));
        if (hdr) {
            // The tone mapper works on whole 4:2:0 pixels: even sizes.
            chain << scale + QStringLiteral(":force_divisible_by=2") << toneMapFilter(info);
        } else {
            chain << scale;
        }
        chain << framed.captured(3);
    } else if (const QRegularExpressionMatch sized = widthFilter().match(own); sized.hasMatch()) {
        const QString size = sized.captured(1);
        // The width is the long side of a square box: a landscape picture gets the preset's width
        // exactly as before, an upright one gets it as its height.
        if (upright)
            chain << QStringLiteral("scale='if(gte(iw,ih),%1,-2)':'if(gte(iw,ih),-2,%1)'").arg(size);
        else
            chain << QStringLiteral("scale=%1:-2").arg(size);
        if (hdr)
            chain << toneMapFilter(info);
        chain << QStringLiteral("setsar=1") << sized.captured(2);
    } else {
        if (hdr)
            chain << toneMapFilter(info);
        chain << own;
    }
    return chain.join(QLatin1Char(','));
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

    QStringList own = preset.args;
    if (const qsizetype at = optionIndex(own, QLatin1String("-vf")); at >= 0)
        own[at + 1] = videoFilter(preset, info);
    args << own;

    // Sound that starts late gets real silence in front, so every container starts it with the
    // picture (an AVI has no way to say "later"; many players ignore an MP4 edit list).
    if (found.contains(Trait::LateAudio))
        args << QStringLiteral("-af") << QStringLiteral("aresample=first_pts=0");
    if (found.contains(Trait::HighSampleRate))
        args << QStringLiteral("-ar") << QStringLiteral("48000");
    // The MP4 muxer writes a timecode track of its own from the source's timecode.
    if (found.contains(Trait::Timecode))
        args << QStringLiteral("-write_tmcd") << QStringLiteral("0");

    args << QStringLiteral("-progress") << QStringLiteral("pipe:2") << QStringLiteral("-nostats") << output;
    return args;
}

} // namespace TranscodePlan
