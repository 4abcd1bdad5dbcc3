// The ffmpeg argument list per preset and source, and the failure message made of ffmpeg's lines.
#include "failuremessage.h"
#include "mediainfo.h"
#include "preset.h"
#include "transcodeplan.h"

#include <QTest>

using TranscodePlan::Trait;

namespace {

// ffprobe's answer for a source, with the fields a case changes.
QByteArray probeJson(
    const QByteArray &video,
    const QByteArray &audio =
        R"({"index":1,"codec_type":"audio","channels":2,"sample_rate":"48000","start_time":"0.000000"})",
    const QByteArray &more = {})
{
    // The format block always reports 60 seconds; an empty audio drops the sound stream and its
    // comma, and more is appended as is, so it must bring its own leading comma, as tmcd does.
    return R"({"format":{"duration":"60.0"},"streams":[)" + video + (audio.isEmpty() ? "" : "," + audio) +
           more + "]}";
}

// The baseline picture stream: cases build variants by replacing exact substrings of it, such as
// the width and height pair, "progressive" or "25/1", so editing this text can make those
// replacements miss and silently leave a case ordinary.
const QByteArray ordinaryVideo =
    R"({"index":0,"codec_type":"video","codec_name":"h264","width":1920,"height":1080,"sample_aspect_ratio":"1:1","field_order":"progressive","color_transfer":"bt709","pix_fmt":"yuv420p","start_time":"0.000000","avg_frame_rate":"25/1"})";

// QByteArray::replace changes every occurrence in a copy, leaving ordinaryVideo intact; when the
// text is absent the stream comes back unchanged.
QByteArray video(const QByteArray &replace, const QByteArray &with)
{
    QByteArray v = ordinaryVideo;
    return v.replace(replace, with);
}

// The plain command line: fixed options around the preset's own.
QStringList plain(const Preset &preset, const QString &audioMap = QStringLiteral("0:a:0"))
{
    // The order arguments() is expected to produce: global options and input, picture map, sound
    // map, -vn for a sound-only preset, dropping subtitles, data and chapters, then the preset's
    // own options, progress on stderr and the output. The default sound map 0:a:0 matches the
    // audio index 0 that most tests pass.
    QStringList args = {"-y", "-hide_banner", "-loglevel", "error", "-i", "/v/Film.mkv"};
    if (preset.hasVideo)
        args << "-map"
             << "0:v:0";
    if (!audioMap.isEmpty())
        args << "-map" << audioMap;
    if (!preset.hasVideo)
        args << "-vn";
    return args + QStringList{"-sn", "-dn", "-map_chapters", "-1"} + preset.args() +
           QStringList{"-progress", "pipe:2", "-nostats", "/o/Film.out"};
}

// `args` with `filter` as the sound's "-af": in place of the preset's own, or after the sound's
// options (before the container's).
QStringList withAudioFilter(QStringList args, const QString &filter)
{
    // A preset that already has -af only gets its value swapped.
    if (const qsizetype at = args.indexOf("-af"); at >= 0) {
        args[at + 1] = filter;
        return args;
    }
    // Otherwise the insertion point starts at -progress and moves back to the earliest container
    // option found before it. Example: in the columbus list -movflags precedes -progress, so -af
    // and its filter land right after -ar 44100.
    qsizetype at = args.indexOf("-progress");
    for (const char *container : {"-avoid_negative_ts", "-f", "-movflags"}) {
        if (const qsizetype c = args.indexOf(container); c >= 0 && c < at)
            at = c;
    }
    // Both go in at the same index, the filter first, so -af ends up in front of it.
    args.insert(at, filter);
    args.insert(at, "-af");
    return args;
}

// Yields an empty string when the option is missing or has nothing after it.
QString argAfter(const QStringList &args, const QString &option)
{
    const qsizetype at = args.indexOf(option);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

} // namespace

// Checks TranscodePlan's traits and argument list against probed sources, and which line of
// ffmpeg's error output FailureMessage turns into the message.
class TestPlan : public QObject
{
    Q_OBJECT

private slots:
    // An ordinary 16:9 progressive SDR source, 1080 lines at 25 frames a second, with stereo 48 kHz
    // sound starting with the picture gets the plain command line for every preset, and so does a
    // source the probe knew nothing of.
    void ordinarySourcesKeepThePlainList_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<QByteArray>("json");
        // Three sources for every preset: the ordinary one, an empty probe answer, and a bare
        // stream with no aspect, field order, rate, channels or start time, whose 44.1 kHz sound
        // is expected to be left alone.
        for (const Preset &preset : Presets::all()) {
            QTest::addRow("%s, ordinary", qPrintable(preset.id)) << preset.id << probeJson(ordinaryVideo);
            QTest::addRow("%s, unknown", qPrintable(preset.id)) << preset.id << QByteArray();
            QTest::addRow("%s, 44.1 kHz, untagged", qPrintable(preset.id))
                << preset.id
                << probeJson(R"({"index":0,"codec_type":"video","width":1920,"height":1080})",
                             R"({"index":1,"codec_type":"audio","sample_rate":"44100"})");
        }
    }
    void ordinarySourcesKeepThePlainList()
    {
        QFETCH(QString, presetId);
        QFETCH(QByteArray, json);
        const Preset preset = Presets::byId(presetId);
        const MediaInfo info = MediaInfo::fromJson(json);
        // No traits and the plain list, with the audio index 0 giving the map 0:a:0.
        QVERIFY(TranscodePlan::traits(preset, info, 0).isEmpty());
        QCOMPARE(TranscodePlan::arguments("/v/Film.mkv", "/o/Film.out", preset, info, 0), plain(preset));
    }

    // The whole list, spelt out once, for the head unit's own preset.
    void columbusListInFull()
    {
        // Audio index 1 shows up as -map 0:a:1; everything from -c:v to +faststart is the columbus
        // preset's own options: a 720×480 box with padding at a fixed 25 frames a second.
        const MediaInfo info = MediaInfo::fromJson(probeJson(ordinaryVideo));
        QCOMPARE(
            TranscodePlan::arguments("/v/Film.mkv", "/o/Film.mp4", Presets::byId("columbus"), info, 1),
            (QStringList{"-y",
                         "-hide_banner",
                         "-loglevel",
                         "error",
                         "-i",
                         "/v/Film.mkv",
                         "-map",
                         "0:v:0",
                         "-map",
                         "0:a:1",
                         "-sn",
                         "-dn",
                         "-map_chapters",
                         "-1",
                         "-c:v",
                         "libx264",
                         "-profile:v",
                         "baseline",
                         "-level",
                         "3.0",
                         "-b:v",
                         "1500k",
                         "-maxrate",
                         "1800k",
                         "-bufsize",
                         "3000k",
                         "-vf",
                         "scale=720:480:force_original_aspect_ratio=decrease,pad=720:480:(ow-iw)/2:(oh-ih)/2,"
                         "setsar=1,format=yuv420p",
                         "-r",
                         "25",
                         "-g",
                         "50",
                         "-c:a",
                         "aac",
                         "-profile:a",
                         "aac_low",
                         "-ac",
                         "2",
                         "-b:a",
                         "160k",
                         "-ar",
                         "44100",
                         "-movflags",
                         "+faststart",
                         "-progress",
                         "pipe:2",
                         "-nostats",
                         "/o/Film.mp4"}));
    }

    // Without sound only the picture is converted: no audio map.
    void withoutSoundNoAudioMap()
    {
        // Passing {} as audio leaves the source without a sound stream, and std::nullopt as the
        // audio index drops the sound map; plain gets an empty map to match.
        const MediaInfo info = MediaInfo::fromJson(probeJson(ordinaryVideo, {}));
        const Preset preset = Presets::byId("mp4_720");
        QCOMPARE(TranscodePlan::arguments("/v/Film.mkv", "/o/Film.out", preset, info, std::nullopt),
                 plain(preset, QString()));
    }

    // Each row gives the expected traits in order, since QList equality compares order, plus only
    // what differs from plain(preset): the picture map, the -vf value, options before -progress
    // and the -af value.
    void traitsPerSource_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<QList<Trait>>("traits");
        QTest::addColumn<QString>("map");
        QTest::addColumn<QString>("filter");    // empty: the preset's own
        QTest::addColumn<QStringList>("extra"); // options between the preset's and "-progress"
        QTest::addColumn<QString>("sound");     // the "-af"; empty: the preset's own

        // A still image flagged attached_pic, and below it a tiny mjpeg track lasting 63 ms, each
        // listed as stream 0 ahead of the film.
        const QByteArray cover =
            R"({"index":0,"codec_type":"video","codec_name":"png","width":600,"height":600,"disposition":{"attached_pic":1}},)";
        const QByteArray pictureTrack =
            R"({"index":0,"codec_type":"video","codec_name":"mjpeg","width":64,"height":48,"avg_frame_rate":"25/1","tags":{"DURATION":"00:00:00.063000000"}},)";
        // Reusable pieces of the expected filter chains; the columbus box is framed followed by
        // pad.
        const QString framed = "scale=720:480:force_original_aspect_ratio=decrease";
        const QString pad = "pad=720:480:(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuv420p";
        const QString deinterlace = "bwdif=mode=send_frame:parity=auto:deint=interlaced";
        // square widens the picture by its sample aspect ratio and rounds the width down to even;
        // keepSize only rounds both sides down to even. Example: 720×576 at 64:45 becomes 1024×576
        // square pixels.
        const QString square = "scale=trunc(iw*sar/2)*2:ih,setsar=1";
        const QString keepSize = "scale=trunc(iw/2)*2:trunc(ih/2)*2";
        // Swaps the size pair in ordinaryVideo and then the rate; with the default rate the second
        // replace changes nothing.
        const auto sized = [](int w, int h, const QByteArray &rate = "25/1") {
            return video("\"width\":1920,\"height\":1080",
                         "\"width\":" + QByteArray::number(w) + ",\"height\":" + QByteArray::number(h))
                .replace("25/1", rate);
        };
        // No options added before -progress.
        const QStringList none;

        // When another picture stream comes first, the film is mapped by absolute index, 0:1,
        // rather than 0:v:0.
        QTest::newRow("cover art first, mp4_720")
            << probeJson(cover + video("\"index\":0", "\"index\":1"),
                         R"({"index":2,"codec_type":"audio","sample_rate":"48000"})")
            << "mp4_720" << QList<Trait>{Trait::PictureNotFirst} << "0:1" << QString() << none << QString();
        QTest::newRow("picture track first, columbus_avi")
            << probeJson(pictureTrack + video("\"index\":0", "\"index\":1")) << "columbus_avi"
            << QList<Trait>{Trait::PictureNotFirst} << "0:1" << QString() << none << QString();
        // A sound-only preset gets no trait; its map column is empty, and traitsPerSource ignores
        // it because the preset has no video.
        QTest::newRow("cover art first, audio preset")
            << probeJson(cover + video("\"index\":0", "\"index\":1")) << "mp3" << QList<Trait>{} << QString()
            << QString() << none << QString();
        // The replaced text includes the aspect ratio, so size and SAR change together.
        QTest::newRow("anamorphic DVD, columbus")
            << probeJson(video("1920,\"height\":1080,\"sample_aspect_ratio\":\"1:1\"",
                               "720,\"height\":576,\"sample_aspect_ratio\":\"64:45\""))
            << "columbus" << QList<Trait>{Trait::Anamorphic} << "0:v:0" << square + "," + framed + "," + pad
            << none << QString();
        // Squared to 1024×576 it fits inside the 1920×1080 box, so it keeps its size.
        QTest::newRow("anamorphic DVD, mp4_1080: smaller than the box")
            << probeJson(video("1920,\"height\":1080,\"sample_aspect_ratio\":\"1:1\"",
                               "720,\"height\":576,\"sample_aspect_ratio\":\"64:45\""))
            << "mp4_1080" << QList<Trait>{Trait::Anamorphic, Trait::SmallerThanBox} << "0:v:0"
            << square + "," + keepSize + ",setsar=1,format=yuv420p" << none << QString();
        // Squared to 1024×576 it is wider than compact's 854, so it is scaled to that width with
        // an even height.
        QTest::newRow("anamorphic DVD, compact: wider than 854, scaled to the box's width")
            << probeJson(video("1920,\"height\":1080,\"sample_aspect_ratio\":\"1:1\"",
                               "720,\"height\":576,\"sample_aspect_ratio\":\"64:45\""))
            << "compact" << QList<Trait>{Trait::Anamorphic} << "0:v:0"
            << square + ",scale=854:-2,setsar=1,format=yuv420p" << none << QString();
        // A rotation in the stream's side data, slipped in before start_time.
        const QByteArray upright =
            video("\"start_time\"", R"("side_data_list":[{"rotation":-90}],"start_time")");
        // The filter sets the long side to the box's long side: 1280 on the width when iw ≥ ih,
        // otherwise on the height.
        QTest::newRow("upright phone video, mp4_720")
            << probeJson(upright) << "mp4_720" << QList<Trait>{Trait::Upright} << "0:v:0"
            << "scale='if(gte(iw,ih),1280,-2)':'if(gte(iw,ih),-2,1280)',setsar=1,format=yuv420p" << none << QString();
        QTest::newRow("upright phone video, compact")
            << probeJson(upright) << "compact" << QList<Trait>{Trait::Upright} << "0:v:0"
            << "scale='if(gte(iw,ih),854,-2)':'if(gte(iw,ih),-2,854)',setsar=1,format=yuv420p" << none << QString();
        // Columbus reports no trait: its fixed frame is expected to take the upright picture as it
        // is.
        QTest::newRow("upright phone video, columbus: the frame fits it already")
            << probeJson(upright) << "columbus" << QList<Trait>{} << "0:v:0" << QString() << none << QString();
        // A rotation of 180 keeps the frame landscape, so no trait.
        QTest::newRow("upside down, mp4_720: still landscape")
            << probeJson(video("\"start_time\"", R"("side_data_list":[{"rotation":180}],"start_time")"))
            << "mp4_720" << QList<Trait>{} << "0:v:0" << QString() << none << QString();
        // Field order tt or bb means interlaced, and bwdif runs first with parity left to auto;
        // unknown is treated as progressive.
        QTest::newRow("interlaced, columbus_mpeg2")
            << probeJson(video("progressive", "tt")) << "columbus_mpeg2" << QList<Trait>{Trait::Interlaced}
            << "0:v:0" << deinterlace + "," + framed + "," + pad << none << QString();
        QTest::newRow("interlaced, mp4_1080")
            << probeJson(video("progressive", "bb")) << "mp4_1080" << QList<Trait>{Trait::Interlaced}
            << "0:v:0" << deinterlace + ",scale=1920:-2,setsar=1,format=yuv420p" << none << QString();
        QTest::newRow("field order unknown: untouched")
            << probeJson(video("progressive", "unknown")) << "mp4_1080" << QList<Trait>{} << "0:v:0"
            << QString() << none << QString();
        // The HLG transfer together with bt2020 primaries and matrix.
        const QByteArray hlg =
            video("\"color_transfer\":\"bt709\"",
                  R"("color_transfer":"arib-std-b67","color_primaries":"bt2020","color_space":"bt2020nc")");
        // Linearises, converts the primaries to bt709, tone-maps with mobius and returns to bt709
        // limited range; for PQ only the input transfer name is swapped.
        const QString toHlg =
            "zscale=tin=arib-std-b67:min=bt2020nc:pin=bt2020:t=linear:npl=100,format=gbrpf32le,"
            "zscale=p=bt709,tonemap=tonemap=mobius:param=0.5:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p";
        // For columbus the scale into the frame, forced to even sizes, comes before the tone map
        // and the pad after it; for compact the scale comes first and setsar,format last.
        QTest::newRow("HLG, columbus") << probeJson(hlg) << "columbus" << QList<Trait>{Trait::Hdr} << "0:v:0"
                                       << framed + ":force_divisible_by=2," + toHlg + "," + pad << none << QString();
        QTest::newRow("PQ, compact") << probeJson(video("\"color_transfer\":\"bt709\"",
                                                        R"("color_transfer":"smpte2084")"))
                                     << "compact" << QList<Trait>{Trait::Hdr} << "0:v:0"
                                     << "scale=854:-2," +
                                            QString(toHlg).replace("arib-std-b67", "smpte2084") +
                                            ",setsar=1,format=yuv420p"
                                     << none << QString();
        // HDR is no trait for a sound-only preset.
        QTest::newRow("HLG, audio preset")
            << probeJson(hlg) << "m4a" << QList<Trait>{} << QString() << QString() << none << QString();
        // The box of a general preset: at most its width and height; a picture already inside it
        // keeps its size; 16:9 (or wider) at or above the box keeps the plain list.
        QTest::newRow("16:9 at the box, mp4_720")
            << probeJson(sized(1280, 720)) << "mp4_720" << QList<Trait>{} << "0:v:0" << QString() << none << QString();
        QTest::newRow("wider than 16:9 above the box, mp4_1080")
            << probeJson(sized(3840, 1600)) << "mp4_1080" << QList<Trait>{} << "0:v:0" << QString() << none << QString();
        // Narrower than 16:9 and taller than 720 lines, so the height is set to 720 and the width
        // follows as an even number.
        QTest::newRow("4:3 above the box, mp4_720: by the height")
            << probeJson(sized(1440, 1080)) << "mp4_720" << QList<Trait>{Trait::Narrow} << "0:v:0"
            << "scale=-2:720,setsar=1,format=yuv420p" << none << QString();
        // At exactly 480 lines it is not smaller than compact's box, so it is Narrow only and
        // scaled by the height.
        QTest::newRow("4:3 at 480 lines, compact: by the height")
            << probeJson(sized(640, 480)) << "compact" << QList<Trait>{Trait::Narrow} << "0:v:0"
            << "scale=-2:480,setsar=1,format=yuv420p" << none << QString();
        // Inside the box on both sides: Narrow and SmallerThanBox, and only rounded to even sizes.
        QTest::newRow("4:3 below the box, mp4_1080: kept")
            << probeJson(sized(640, 480)) << "mp4_1080" << QList<Trait>{Trait::Narrow, Trait::SmallerThanBox}
            << "0:v:0" << keepSize + ",setsar=1,format=yuv420p" << none << QString();
        QTest::newRow("16:9 below the box, mp4_1080: kept")
            << probeJson(sized(1280, 720)) << "mp4_1080" << QList<Trait>{Trait::SmallerThanBox} << "0:v:0"
            << keepSize + ",setsar=1,format=yuv420p" << none << QString();
        QTest::newRow("160×120, compact: kept")
            << probeJson(sized(160, 120)) << "compact" << QList<Trait>{Trait::Narrow, Trait::SmallerThanBox}
            << "0:v:0" << keepSize + ",setsar=1,format=yuv420p" << none << QString();
        // An upright picture inside the box is kept too, with Upright listed before
        // SmallerThanBox.
        QTest::newRow("small upright, mp4_720: kept")
            << probeJson(sized(360, 640)) << "mp4_720" << QList<Trait>{Trait::Upright, Trait::SmallerThanBox}
            << "0:v:0" << keepSize + ",setsar=1,format=yuv420p" << none << QString();
        QTest::newRow("4:3, columbus: the frame fits it already")
            << probeJson(sized(640, 480)) << "columbus" << QList<Trait>{} << "0:v:0" << QString() << none << QString();

        // A fixed frame rate: another rate is converted by the filter at the end of the chain.
        const QString box = framed + "," + pad;
        // Any rate but 25 gets fps=25 after the box, and traitsPerSource removes -r from the
        // expected list for the FrameRate trait.
        for (const char *rate : {"30/1", "30000/1001", "60/1", "24000/1001", "50/1"}) {
            QTest::addRow("%s fps, columbus", rate)
                << probeJson(sized(1920, 1080, rate)) << "columbus" << QList<Trait>{Trait::FrameRate}
                << "0:v:0" << box + ",fps=25" << none << QString();
        }
        // columbus_avi also starts the rate conversion at zero.
        QTest::newRow("30 fps, columbus_avi")
            << probeJson(sized(1920, 1080, "30/1")) << "columbus_avi" << QList<Trait>{Trait::FrameRate}
            << "0:v:0" << box + ",fps=25:start_time=0" << none << QString();
        // Only Interlaced and Anamorphic are expected, so traitsPerSource removes no -r, yet the
        // chain still ends with fps=25:start_time=0 after the squaring and the box.
        QTest::newRow("DV, columbus_avi: the rate from zero after the reshaping")
            << probeJson(R"({"index":0,"codec_type":"video","codec_name":"dvvideo","width":720,"height":576,"sample_aspect_ratio":"16:15","pix_fmt":"yuv420p","avg_frame_rate":"25/1"})")
            << "columbus_avi" << QList<Trait>{Trait::Interlaced, Trait::Anamorphic} << "0:v:0"
            << "bwdif=mode=send_frame:parity=bff:deint=all,scale=trunc(iw*sar/2)*2:ih,setsar=1," + box +
                   ",fps=25:start_time=0"
            << none << QString();
        // Deinterlacing, box and rate conversion stack in that order.
        QTest::newRow("NTSC interlaced, columbus_mpeg2")
            << probeJson(QByteArray(sized(720, 480, "30000/1001")).replace("progressive", "bb"))
            << "columbus_mpeg2" << QList<Trait>{Trait::Interlaced, Trait::FrameRate} << "0:v:0"
            << deinterlace + "," + box + ",fps=25" << none << QString();
        // A general preset sets no fixed rate, so 30 fps is no trait.
        QTest::newRow("30 fps, mp4_720 keeps the source's rate")
            << probeJson(sized(1920, 1080, "30/1")) << "mp4_720" << QList<Trait>{} << "0:v:0" << QString()
            << none << QString();
        // A rate of 0/0 counts as unknown, not as different from 25.
        QTest::newRow("rate not given: the plain list") << probeJson(sized(1920, 1080, "0/0")) << "columbus"
                                                        << QList<Trait>{} << "0:v:0" << QString() << none << QString();

        // DV: the probe gives no field order; standard DV is bottom field first.
        const QByteArray dv =
            R"({"index":0,"codec_type":"video","codec_name":"dvvideo","width":720,"height":576,"sample_aspect_ratio":"16:15","pix_fmt":"yuv420p","avg_frame_rate":"25/1"})";
        // Bottom field first and deint=all, every frame, where the generic deinterlace takes its
        // parity from the stream and touches only frames marked interlaced.
        const QString dvFields = "bwdif=mode=send_frame:parity=bff:deint=all";
        QTest::newRow("PAL DV, columbus")
            << probeJson(dv) << "columbus" << QList<Trait>{Trait::Interlaced, Trait::Anamorphic} << "0:v:0"
            << dvFields + "," + square + "," + box << none << QString();
        QTest::newRow("PAL DV, mp4_720")
            << probeJson(dv) << "mp4_720"
            << QList<Trait>{Trait::Interlaced, Trait::Anamorphic, Trait::Narrow, Trait::SmallerThanBox}
            << "0:v:0" << dvFields + "," + square + "," + keepSize + ",setsar=1,format=yuv420p" << none << QString();
        // A field order given by the container wins over the DV default.
        QTest::newRow("DV with a field order from the container")
            << probeJson(QByteArray(dv).replace("\"pix_fmt\"", "\"field_order\":\"tb\",\"pix_fmt\""))
            << "columbus" << QList<Trait>{Trait::Interlaced, Trait::Anamorphic} << "0:v:0"
            << deinterlace + "," + square + "," + box << none << QString();

        // Sound starting 1.976 s after the picture.
        const QByteArray late =
            R"({"index":1,"codec_type":"audio","sample_rate":"48000","start_time":"1.976009"})";
        // columbus_avi reports LateAudio but keeps its own sound options, while mp4_720 gets -af
        // aresample=first_pts=0, placed as withAudioFilter does.
        QTest::newRow("late sound, columbus_avi")
            << probeJson(ordinaryVideo, late) << "columbus_avi" << QList<Trait>{Trait::LateAudio} << "0:v:0"
            << QString() << none << QString();
        QTest::newRow("late sound, mp4_720")
            << probeJson(ordinaryVideo, late) << "mp4_720" << QList<Trait>{Trait::LateAudio} << "0:v:0"
            << QString() << none << "aresample=first_pts=0";
        QTest::newRow("late sound, audio preset")
            << probeJson(ordinaryVideo, late) << "mp3" << QList<Trait>{} << QString() << QString() << none << QString();
        // A start of 0.005 s is not treated as late.
        QTest::newRow("sound 5 ms late: with the picture")
            << probeJson(ordinaryVideo, R"({"index":1,"codec_type":"audio","start_time":"0.005"})")
            << "mp4_720" << QList<Trait>{} << "0:v:0" << QString() << none << QString();
        const QByteArray high =
            R"({"index":1,"codec_type":"audio","sample_rate":"96000","start_time":"0.0"})";
        // 96 kHz is brought to 48000 by an -ar added before -progress; columbus already sets -ar
        // 44100, so it reports nothing.
        QTest::newRow("96 kHz, mp4_720")
            << probeJson(ordinaryVideo, high) << "mp4_720" << QList<Trait>{Trait::HighSampleRate} << "0:v:0"
            << QString() << QStringList{"-ar", "48000"} << QString();
        QTest::newRow("96 kHz, columbus sets its rate")
            << probeJson(ordinaryVideo, high) << "columbus" << QList<Trait>{} << "0:v:0" << QString() << none << QString();
        // A timecode data track; the leading comma is there because it goes in as probeJson's
        // more.
        const QByteArray tmcd =
            R"(,{"index":2,"codec_type":"data","codec_tag_string":"tmcd","tags":{"timecode":"10:00:00:00"}})";
        // MP4 output gets -write_tmcd 0; the MPEG-2 preset reports no trait.
        QTest::newRow("timecode, mp4_1080")
            << probeJson(ordinaryVideo, R"({"index":1,"codec_type":"audio"})", tmcd) << "mp4_1080"
            << QList<Trait>{Trait::Timecode} << "0:v:0" << QString() << QStringList{"-write_tmcd", "0"} << QString();
        QTest::newRow("timecode, columbus_mpeg2: no such track in MPEG-PS")
            << probeJson(ordinaryVideo, R"({"index":1,"codec_type":"audio"})", tmcd) << "columbus_mpeg2"
            << QList<Trait>{} << "0:v:0" << QString() << none << QString();
        // More channels than stereo: the one downmix and its limiter, in every preset, after the
        // silence a late or anchored start puts in front.
        const QString downmix = "aformat=channel_layouts=stereo,alimiter=limit=0.891:level=0:latency=1";
        const QByteArray surround =
            R"({"index":1,"codec_type":"audio","channels":6,"sample_rate":"48000","start_time":"0.000000"})";
        // These presets take only the downmix as -af; m4a has no picture, so its map column is
        // empty.
        for (const char *id : {"columbus", "columbus_mpeg2", "mp4_720", "mp4_1080", "compact", "m4a"}) {
            QTest::addRow("5.1, %s", id) << probeJson(ordinaryVideo, surround) << id
                                         << QList<Trait>{Trait::Downmix} << (QString(id) == "m4a" ? "" : "0:v:0")
                                         << QString() << none << downmix;
        }
        // columbus_avi and mp3 put aresample=first_pts=0 in front of the downmix even though this
        // sound starts at zero.
        for (const char *id : {"columbus_avi", "mp3"}) {
            QTest::addRow("5.1, %s", id) << probeJson(ordinaryVideo, surround) << id
                                         << QList<Trait>{Trait::Downmix} << (QString(id) == "mp3" ? "" : "0:v:0")
                                         << QString() << none << "aresample=first_pts=0," + downmix;
        }
        // replace("6", "8") touches only the channel count, since surround has no other 6; the
        // start of 2.0 adds LateAudio ahead of Downmix.
        QTest::newRow("7.1 starting late, mp4_720")
            << probeJson(ordinaryVideo, QByteArray(surround).replace("6", "8").replace("0.000000", "2.0"))
            << "mp4_720" << QList<Trait>{Trait::LateAudio, Trait::Downmix} << "0:v:0" << QString() << none
            << "aresample=first_pts=0," + downmix;
        // One channel is no trait: the preset's -ac 2 makes it stereo.
        QTest::newRow("mono: made stereo by -ac, nothing to limit")
            << probeJson(ordinaryVideo, R"({"index":1,"codec_type":"audio","channels":1})") << "columbus"
            << QList<Trait>{} << "0:v:0" << QString() << none << QString();
        // A moving preview stored before the film: the larger picture is the film.
        const QByteArray preview =
            R"({"index":0,"codec_type":"video","codec_name":"h264","width":320,"height":180,"avg_frame_rate":"25/1","nb_frames":"1500"},)";
        QTest::newRow("preview first, mp4_720")
            << probeJson(preview + video("\"index\":0", "\"index\":1"),
                         R"({"index":2,"codec_type":"audio","sample_rate":"48000"})")
            << "mp4_720" << QList<Trait>{Trait::PictureNotFirst} << "0:1" << QString() << none << QString();
        // One stream carrying every trait at once; the row fixes both the trait order and the
        // filter order: deinterlace, square, keep size, tone map, then setsar and format. The
        // extra options come as -ar before -write_tmcd.
        QTest::newRow("everything at once, mp4_720")
            << probeJson(
                   pictureTrack +
                       R"({"index":1,"codec_type":"video","width":720,"height":576,"sample_aspect_ratio":"16:15","field_order":"tt","color_transfer":"smpte2084","start_time":"0.0","side_data_list":[{"rotation":90}]})",
                   R"({"index":2,"codec_type":"audio","sample_rate":"96000","start_time":"2.0"})", tmcd)
            << "mp4_720" << QList<Trait>{Trait::PictureNotFirst, Trait::Interlaced,     Trait::Anamorphic,
                                         Trait::Upright,         Trait::SmallerThanBox, Trait::Hdr,
                                         Trait::LateAudio,       Trait::HighSampleRate, Trait::Timecode}
            << "0:1"
            << deinterlace + "," + square + "," + keepSize + "," +
                   QString(toHlg).replace("arib-std-b67", "smpte2084") + ",setsar=1,format=yuv420p"
            << QStringList{"-ar", "48000", "-write_tmcd", "0"} << "aresample=first_pts=0";
    }
    // Rebuilds the expected list from plain(preset), applying each difference the row declares, so
    // any change in arguments() that the row does not list fails the comparison.
    void traitsPerSource()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, presetId);
        QFETCH(QList<Trait>, traits);
        QFETCH(QString, map);
        QFETCH(QString, filter);
        QFETCH(QStringList, extra);
        QFETCH(QString, sound);
        const Preset preset = Presets::byId(presetId);
        const MediaInfo info = MediaInfo::fromJson(json);
        QCOMPARE(TranscodePlan::traits(preset, info, 0), traits);
        const QStringList args = TranscodePlan::arguments("/v/Film.mkv", "/o/Film.out", preset, info, 0);

        // Everything but the picture map, the filter and the added options stays as it was.
        QStringList expected = plain(preset);
        // With the FrameRate trait the fps filter takes over from -r, so -r and its value are
        // removed.
        if (traits.contains(Trait::FrameRate) && expected.contains("-r"))
            expected.remove(expected.indexOf("-r"), 2);
        if (!sound.isEmpty())
            expected = withAudioFilter(expected, sound);
        // Only the picture map is 0:v:0; the sound map is 0:a:0 and stays.
        if (preset.hasVideo)
            expected[expected.indexOf("0:v:0")] = map;
        if (!filter.isEmpty())
            expected[expected.indexOf("-vf") + 1] = filter;
        // Extra options go right before -progress, after any inserted -af.
        expected = expected.mid(0, expected.indexOf("-progress")) + extra +
                   expected.mid(expected.indexOf("-progress"));
        QCOMPARE(args, expected);
        // An empty filter column means the preset's own -vf must come through unchanged.
        if (filter.isEmpty() && preset.hasVideo)
            QCOMPARE(argAfter(args, "-vf"), argAfter(preset.args(), "-vf"));
    }

    // fromErrorLines gets the source, the destination and the temporary file; the rows show a
    // recognised cause becoming a short message that names a file, with the temporary file
    // reported under the destination's name.
    void failureMessage_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        const QString tmp = "/o/Tarnel Converted/.Film.mp4.tarnel-720953.mp4";

        QTest::newRow("no lines") << QStringList{} << QString();
        // The first line, stripped of its bracketed context prefix, is reported over the header
        // and stream lines after it.
        QTest::newRow("cause before the trailer")
            << QStringList{"[mp4 @ 0x55d0c085b240] Could not find tag for codec h264 in stream #0, codec not "
                           "currently "
                           "supported in container",
                           "Could not write header for output file #0 (incorrect codec parameters ?): "
                           "Invalid argument",
                           "Error initializing output stream 0:1 -- "}
            << "Could not find tag for codec h264 in stream #0, codec not currently supported in container";
        // A full volume is recognised inside the header line too.
        QTest::newRow("no space, carried by a trailer")
            << QStringList{"Could not write header for output file #0 (incorrect codec parameters ?): No "
                           "space left on "
                           "device",
                           "Error initializing output stream 0:0 -- "}
            << "нет места на диске: Film.mp4";
        QTest::newRow("no space while writing")
            << QStringList{"av_interleaved_write_frame(): No space left on device",
                           "Error writing trailer of " + tmp + ": No space left on device",
                           "Conversion failed!"}
            << "нет места на диске: Film.mp4";
        // The path a line names decides the file in the message: the temporary file reads as
        // Film.mp4, the source as Film.mkv.
        QTest::newRow("permission denied on the temporary file")
            << QStringList{tmp + ": Permission denied"} << "нет доступа: Film.mp4";
        QTest::newRow("permission denied on the source")
            << QStringList{"/v/Film.mkv: Permission denied"} << "нет доступа: Film.mkv";
        QTest::newRow("read-only volume")
            << QStringList{tmp + ": Read-only file system"} << "том только для чтения: Film.mp4";
        QTest::newRow("source gone") << QStringList{"/v/Film.mkv: No such file or directory"}
                                     << "файл не найден: Film.mkv";
        QTest::newRow("invalid data")
            << QStringList{"[matroska,webm @ 0x55ecfa2b68c0] EBML header parsing failed",
                           "/v/Film.mkv: Invalid data found when processing input"}
            << "файл повреждён или не читается: Film.mkv";
        QTest::newRow("truncated MP4")
            << QStringList{"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x5563] moov atom not found",
                           "/v/Film.mkv: Invalid data found when processing input"}
            << "файл повреждён или не читается: Film.mkv";
        // The hint after the stream map error does not count; 0:a or 0:v in the map decides
        // between the sound and picture messages.
        QTest::newRow("no such audio stream, hint last")
            << QStringList{"Stream map '0:a:3' matches no streams.",
                           "To ignore this, add a trailing '?' to the map."}
            << "нет звуковой дорожки: Film.mkv";
        QTest::newRow("no such video stream") << QStringList{"Stream map '0:v:0' matches no streams.",
                                                             "To ignore this, add a trailing '?' to the map."}
                                              << "нет видеодорожки: Film.mkv";
        // An unrecognised line is passed on with the temporary path replaced by the destination
        // path.
        QTest::newRow("unknown cause names the destination")
            << QStringList{"Error while opening " + tmp + " for reasons", "Conversion failed!"}
            << "Error while opening /o/Tarnel Converted/Film.mp4 for reasons";
        // When every line is generic the oldest one is reported.
        QTest::newRow("only generic lines: the oldest")
            << QStringList{"Error while filtering: Cannot allocate memory", "Conversion failed!"}
            << "Error while filtering: Cannot allocate memory";
        // The newer unrecognised line is reported, not the older recognised one.
        QTest::newRow("an older cause is not reached past a newer one")
            << QStringList{"/v/Film.mkv: No such file or directory", "Some other cause"}
            << "Some other cause";
    }
    void failureMessage()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        QCOMPARE(FailureMessage::fromErrorLines(lines, "/v/Film.mkv", "/o/Tarnel Converted/Film.mp4",
                                                "/o/Tarnel Converted/.Film.mp4.tarnel-720953.mp4"),
                 message);
    }

    // A stream that cannot be decoded is named by its kind; repeat notices are never a cause.
    void streamFailures_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        const QString damaged = "Error while decoding stream #0:1: Invalid data found when processing input";
        // The decoding error on stream #0:1 outweighs the decoder complaints around it, including
        // the newer vorbis line, and the repeat notice is skipped.
        QTest::newRow("damaged sound, its decoder's complaints and a repeat notice after it")
            << QStringList{"[ac3 @ 0x55f2] invalid bitstream id", "[ac3 @ 0x55f2] unable to determine channel mode",
                           damaged, "[vorbis @ 0x5569] Overread 8 bits", "    Last message repeated 5571 times"}
            << "звуковая дорожка не читается: Film.mkv";
        QTest::newRow("damaged sound, then the trailer") << QStringList{damaged, "Conversion failed!"}
                                                         << "звуковая дорожка не читается: Film.mkv";
        QTest::newRow("damaged picture")
            << QStringList{"[h264 @ 0x1] error while decoding MB 3 4",
                           "Error while decoding stream #0:0: Invalid data found when processing input"}
            << "видеодорожка не читается: Film.mkv";
        // A decoder that cannot open is reported like one that fails while decoding.
        QTest::newRow("a decoder that cannot start")
            << QStringList{"Error while opening decoder for input stream #0:1 : Invalid data found when "
                           "processing input"}
            << "звуковая дорожка не читается: Film.mkv";
        // Stream 5 is in neither list, so the message names no kind.
        QTest::newRow("a stream the probe did not list") << QStringList{"Error while decoding stream #0:5: x"}
                                                         << "дорожка не читается: Film.mkv";
        // A full volume wins over a damaged stream.
        QTest::newRow("a full volume outweighs it")
            << QStringList{damaged, "av_interleaved_write_frame(): No space left on device", "Conversion failed!"}
            << "нет места на диске: Film.mp4";
        // A repeat notice after a cause does not take its place.
        QTest::newRow("a repeat notice after a cause")
            << QStringList{"Some cause", "    Last message repeated 3 times", "Conversion failed!"} << "Some cause";
        // A repeat notice alone leaves no message, and in the next row one without leading spaces
        // is skipped as well.
        QTest::newRow("a repeat notice alone") << QStringList{"    Last message repeated 2 times"} << QString();
        QTest::newRow("a repeat notice among trailers")
            << QStringList{"Error while filtering: Cannot allocate memory", "Last message repeated 1 times",
                           "Conversion failed!"}
            << "Error while filtering: Cannot allocate memory";
    }
    void streamFailures()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        // Picture stream 0 and sound streams 1 and 2: the same split that InputStreams::of is
        // checked to derive from the probe below.
        FailureMessage::InputStreams streams;
        streams.video = {0};
        streams.audio = {1, 2};
        QCOMPARE(FailureMessage::fromErrorLines(lines, "/v/Film.mkv", "/o/Tarnel Converted/Film.mp4",
                                                "/o/Tarnel Converted/.Film.mp4.tarnel-720953.mp4", streams),
                 message);
        // The streams as the probe lists them.
        const MediaInfo info = MediaInfo::fromJson(
            probeJson(ordinaryVideo, R"({"index":1,"codec_type":"audio"},{"index":2,"codec_type":"audio"})"));
        // of() sorts the stream indices by codec_type.
        const FailureMessage::InputStreams probed = FailureMessage::InputStreams::of(info);
        QCOMPARE(probed.video, QList<qint64>{0});
        QCOMPARE(probed.audio, (QList<qint64>{1, 2}));
    }

    // isGeneric is what lets fromErrorLines look past trailers and hints; a bracketed context
    // prefix does not stop a line from being generic.
    void genericLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("generic");
        QTest::newRow("trailer") << "Error initializing output stream 0:0 -- " << true;
        QTest::newRow("hint") << "To ignore this, add a trailing '?' to the map." << true;
        QTest::newRow("end") << "Conversion failed!" << true;
        QTest::newRow("encoder")
            << "Error while opening encoder for output stream #0:0 - maybe incorrect parameters "
               "such as bit_rate, rate, width or height"
            << true;
        QTest::newRow("with context") << "[aost#0:1 @ 0x1] Error initializing output stream" << true;
        QTest::newRow("cause") << "Could not find tag for codec h264 in stream #0" << false;
        QTest::newRow("cause with errno") << "av_interleaved_write_frame(): No space left on device" << false;
    }
    void genericLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, generic);
        QCOMPARE(FailureMessage::isGeneric(line), generic);
    }
};

QTEST_GUILESS_MAIN(TestPlan)
#include "tst_plan.moc"
