// Sources of the kinds people really have × the presets: every output made by the real ffmpeg with
// the argument list the app builds, read back with ffprobe and checked for what the preset promises
// and what the source's trait needs; frames are looked at where sizes cannot show the fault.
//
// With TARNEL_COMPATIBILITY_OUT set, each row's outcome is also written to that file, from which
// scripts/compatibility-doc makes docs/compatibility.md.
#include "failuremessage.h"
#include "ffmpegreport.h"
#include "mediafiles.h"
#include "mediainfo.h"
#include "preset.h"
#include "tools.h"
#include "trackchoice.h"
#include "transcodeplan.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtConcurrent>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <cmath>

#include <sched.h>
#include <unistd.h>

#include <atomic>

namespace {

struct Source
{
    QString key;
    QString label;    // what the source stands for
    QString checks;   // what its rows look at beyond the preset's promises
    QString file;     // name in the test folder
    int displayWidth; // the picture as it is meant to be seen
    int displayHeight;
    double seconds; // of the picture
    bool lateSound = false;
    bool interlaced = false;
    bool hdr = false;
    QStringList presets = {}; // the presets the trait concerns; empty: all
    QString rate = "25";      // frames per second, as ffmpeg writes it
    bool flashes = false;     // a white flash and a beep at every whole second from 1 s on
    int tone = 0;             // Hz of the sound the track choice must keep; 0: not looked at
    TrackChoice choice = TrackChoice::First;
    QString failure = {};     // the message the conversion fails with; empty: it converts
    bool levels = false;      // peaks, clipped samples and level of the sound are measured
    bool film = false;        // a smaller moving preview stands before the film
};

// Sound made of six channels: front left, front right, centre, LFE, side left, side right.
QString surround(double front, double centre)
{
    return QStringLiteral("aevalsrc=%1*sin(2*PI*220*t)|%1*sin(2*PI*330*t)|%2*sin(2*PI*440*t)|"
                          "0.3*sin(2*PI*50*t)|%1*sin(2*PI*550*t)|%1*sin(2*PI*660*t):s=48000:d=1:c=5.1")
        .arg(front)
        .arg(centre);
}

const QStringList headUnits = {"columbus", "columbus_avi", "columbus_mpeg2"};
const QString flashChecks =
    QStringLiteral("frame count; flash against beep at every second, at most one frame (40 ms) apart");

// Small and short: the matrix runs in every `make test`.
const QList<Source> &sources()
{
    static const QList<Source> all = {
        {"ordinary", "Ordinary 16:9 video: progressive, SDR, stereo 48 kHz", "size, codecs, rates, streams",
         "ordinary.mp4", 320, 180, 0.5},
        {"cover_mp4",
         "MP4 with cover art stored before the video (attached picture)",
         "the motion is converted, not the cover (frame count)",
         "cover.mp4",
         320,
         180,
         0.5,
         false,
         false,
         false,
         {"columbus", "columbus_avi", "mp4_720"}},
        {"picture_mkv",
         "MKV with a one-frame picture track before the video",
         "the motion is converted, not the picture (frame count)",
         "picture.mkv",
         320,
         180,
         0.5,
         false,
         false,
         false,
         {"columbus_mpeg2", "compact"}},
        {"dvd",
         "Anamorphic DVD: 720×576 MPEG-2, pixel aspect 64:45 (16:9)",
         "16:9 picture with square pixels (size; picture area inside the head-unit frame)",
         "dvd.mpg",
         1024,
         576,
         0.5,
         false,
         false,
         false,
         {"columbus", "mp4_1080", "compact"}},
        {"upright",
         "Phone video held upright (rotation in the display matrix)",
         "upright size within the preset's box; no rotation left in the output",
         "upright.mp4",
         180,
         320,
         0.5,
         false,
         false,
         false,
         {"columbus", "mp4_720", "mp4_1080", "compact"}},
        {"interlaced",
         "Interlaced TV recording: 576i 16:9 MPEG-2 in MPEG-TS, top field first",
         "frames compared with the true pictures (no combing or double images)",
         "interlaced.ts",
         1024,
         576,
         0.5,
         false,
         true,
         false,
         {"columbus", "columbus_mpeg2", "mp4_720"}},
        {"late_sound",
         "Sound that starts 2 s after the picture",
         "2 s of real silence at the start of the sound",
         "late.mp4",
         320,
         180,
         2.5,
         true,
         false,
         false,
         {"columbus", "columbus_avi", "columbus_mpeg2", "mp4_720"}},
        {"timecode_mov",
         "Camera MOV with a timecode track",
         "no timecode or data track in the output",
         "timecode.mov",
         320,
         180,
         0.5,
         false,
         false,
         false,
         {"columbus", "columbus_avi", "compact"}},
        {"hlg",
         "HDR phone video: 10-bit HEVC, HLG",
         "tone-mapped to SDR BT.709, 8-bit",
         "hlg.mp4",
         320,
         180,
         0.5,
         false,
         false,
         true,
         {"columbus", "columbus_avi", "mp4_720"}},
        {"pq",
         "HDR video: 10-bit HEVC, PQ (HDR10)",
         "tone-mapped to SDR BT.709, 8-bit",
         "pq.mp4",
         320,
         180,
         0.5,
         false,
         false,
         true,
         {"columbus_mpeg2", "mp4_720", "compact"}},
        {"sound_96k",
         "Sound at 96 kHz",
         "sound at 48 kHz (or the preset's own rate)",
         "hirate.mkv",
         320,
         180,
         0.5,
         false,
         false,
         false,
         {"columbus", "mp4_720", "compact", "mp3", "m4a"}},
        {"film", "Film at 23.976 fps", flashChecks, "film.mp4", 640, 360, 4, false, false, false, headUnits,
         "24000/1001", true},
        {"pal_4_3", "4:3 video, 640×480 at 25 fps", "size inside the box (not enlarged); " + flashChecks,
         "pal43.mp4", 640, 480, 4, false, false, false,
         headUnits + QStringList{"mp4_720", "mp4_1080", "compact"}, "25", true},
        {"ntsc", "NTSC video: 720×480 at 29.97 fps, 4:3 (pixel aspect 8:9)", flashChecks, "ntsc.mp4", 640,
         480, 4, false, false, false, headUnits + QStringList{"mp4_720"}, "30000/1001", true},
        {"phone_30", "Phone video at 30 fps", flashChecks, "phone30.mp4", 640, 360, 4, false, false, false,
         headUnits + QStringList{"mp4_720"}, "30", true},
        {"camera_50", "Camera video at 50 fps", flashChecks, "camera50.mp4", 640, 360, 4, false, false, false,
         headUnits, "50", true},
        {"phone_60", "Phone video at 60 fps", flashChecks, "phone60.mp4", 640, 360, 4, false, false, false,
         headUnits, "60", true},
        {"tiny_4_3",
         "4:3 video, 160×120",
         "kept at 160×120 by the general presets (size, level)",
         "tiny.mp4",
         160,
         120,
         0.5,
         false,
         false,
         false,
         {"columbus", "mp4_720", "mp4_1080", "compact"}},
        {"dv_avi",
         "PAL DV in AVI: 720×576 4:3, interlaced bottom field first (no field order in the probe)",
         "frames compared with the true pictures (no combing or double images)",
         "dv.avi",
         768,
         576,
         0.5,
         false,
         true,
         false,
         {"columbus", "columbus_mpeg2", "mp4_720", "compact"}},
        {"commentary_mkv",
         "MKV whose first English track is commentary, choice \"Английская\"",
         "the main English track is kept, not the commentary (the tone of the sound)",
         "commentary.mkv",
         320,
         180,
         1,
         false,
         false,
         false,
         {"columbus", "mp4_720", "m4a"},
         "25",
         false,
         1000,
         TrackChoice::English},
        {"loud_51",
         "Loud 5.1 film: AC-3, the centre (dialogue) at −0.2 dBFS, the other channels at −6 dBFS",
         "stereo peak below full scale and no clipped sample (peak, count of samples at full scale)",
         "loud51.mkv", 320, 180, 1, false, false, false, {}, "25", false, 0, TrackChoice::First, {}, true},
        {"ordinary_51",
         "Ordinary 5.1 film: AC-3, the centre at −20 dBFS, the other channels at −26 dBFS",
         "level unchanged: the RMS of the plain stereo downmix within 0.3 dB in every preset",
         "ordinary51.mkv", 320, 180, 1, false, false, false, {}, "25", false, 0, TrackChoice::First, {}, true},
        {"wmv",
         "Windows Media: WMV 8 with WMA 2 sound, whose decoder stamps its first samples 86 ms late",
         flashChecks + "; the MP3's beeps against the source's; AVI picture timestamps continuous from 0",
         "flash.wmv", 320, 180, 4, false, false, false,
         {"columbus", "columbus_avi", "columbus_mpeg2", "mp4_720", "mp3"}, "25", true},
        {"camcorder_mts",
         "AVCHD camcorder clip named 00001.MTS: H.264 and AC-3 in MPEG-TS",
         "the upper-case .MTS is taken as media; converted",
         "00001.MTS", 640, 360, 0.5, false, false, false, {"columbus", "columbus_avi", "mp4_720", "m4a"}},
        {"preview_mp4",
         "MP4 with a moving 320×180 preview stored before its 1280×720 film",
         "the film is chosen (its size in the probe) and converted, not the preview (brightness)",
         "preview.mp4", 1280, 720, 0.5, false, false, false,
         {"columbus", "columbus_avi", "columbus_mpeg2", "mp4_720", "mp4_1080", "compact"}, "25", false, 0,
         TrackChoice::First, {}, false, true},
        {"damaged_sound",
         "MKV whose AC-3 sound is damaged throughout",
         "fails with the message that names the sound track",
         "damaged.mkv", 320, 180, 1, false, false, false, {"mp3", "m4a"}, "25", false, 0,
         TrackChoice::First, "звуковая дорожка не читается: damaged.mkv"},
    };
    return all;
}

const Source &sourceByKey(const QString &key)
{
    for (const Source &s : sources())
        if (s.key == key)
            return s;
    return sources().first();
}

bool concerns(const Source &source, const Preset &preset)
{
    return source.presets.isEmpty() || source.presets.contains(preset.id);
}

// The SDR pictures the HDR sources carry.
const QString hdrPictures = QStringLiteral("testsrc2=size=320x180:rate=25:duration=0.5");

// The mean of the values `key` takes in ffmpeg's metadata report.
double meanOf(const QString &report, const QString &key)
{
    double sum = 0;
    int count = 0;
    for (auto it = QRegularExpression(QRegularExpression::escape(key) + "=([0-9.]+)").globalMatch(report);
         it.hasNext();) {
        sum += it.next().captured(1).toDouble();
        ++count;
    }
    return count ? sum / count : 0;
}

// The progressive pictures the interlaced source is woven from.
const QString interlacedPictures =
    QStringLiteral("testsrc2=size=720x576:rate=50:duration=0.5,scroll=horizontal=0.01");

struct Outcome
{
    bool ran = false;
    int exitCode = -1;
    QString errors;
    QStringList arguments;
    QJsonObject probed;       // ffprobe's streams with packet counts
    QString crop;             // cropdetect's report (head-unit frames)
    QString comparison;       // psnr against the true pictures (interlaced source)
    QString silence;          // silencedetect on the sound (late sound)
    QString colour;           // saturation of the output and of the SDR pictures (HDR sources)
    QString sync;             // brightness per frame and the sound's silences (flash/beep sources)
    QList<double> toneLevels; // mean level in dB around the wanted tone and around the others
    QString levels;           // astats of the output's sound and of the source's plain downmix
    qint64 clipped = -1;      // samples of the output's sound at or beyond full scale
    QString startPackets;     // the picture's first packet timestamps (AVI)
    QString brightness;       // mean luma per frame (a film with a preview)
    QString beeps;            // the sound's silences, of the output and of the source (sound only)
    QString message;          // the failure message the app makes of ffmpeg's lines
};

struct Run
{
    QString sourceKey;
    QString presetId;
    QString output;
};

QString ffmpegPath()
{
    return Tools::ffmpeg().value_or(QStringLiteral("ffmpeg"));
}

QString ffprobePath()
{
    return Tools::ffprobe().value_or(QStringLiteral("ffprobe"));
}

// Runs a tool; its standard output and error.
struct Result
{
    bool ok = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Result run(const QString &program, const QStringList &args, int timeoutMs = 300000)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    // The other suites run beside this one: they go first, and each tool keeps to one core (it
    // then also starts one worker thread instead of a dozen for pictures this small).
    static std::atomic<int> next{0};
    const int core = next++ % std::max(1, QThread::idealThreadCount());
    p.setChildProcessModifier([core] {
        (void)::nice(10);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        (void)::sched_setaffinity(0, sizeof one, &one);
    });
    p.start(program, args);
    Result r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

bool ffmpeg(const QStringList &args)
{
    const Result r = run(ffmpegPath(), QStringList{"-y", "-hide_banner", "-loglevel", "error"} + args);
    if (!r.ok)
        qWarning().noquote() << args.join(' ') << r.err;
    return r.ok;
}

// MP4 writers differ in where they keep the cover: put the metadata box ("udta", which holds it)
// before the tracks, as phones and taggers do, so the cover is listed as the first stream.
bool moveMetadataFirst(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = f.readAll();
    f.close();
    const auto boxAt = [&](qsizetype at) -> std::pair<QByteArray, quint32> {
        if (at + 8 > data.size())
            return {{}, 0};
        const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
        return {data.mid(at + 4, 4),
                quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3])};
    };
    for (qsizetype at = 0; at < data.size();) {
        const auto [type, size] = boxAt(at);
        if (size < 8)
            return false;
        if (type == "moov") {
            QList<QByteArray> children;
            QByteArray metadata;
            for (qsizetype c = at + 8; c < at + size;) {
                const auto [childType, childSize] = boxAt(c);
                if (childSize < 8)
                    return false;
                (childType == "udta" ? metadata : children.emplaceBack()) = data.mid(c, childSize);
                c += childSize;
            }
            if (metadata.isEmpty() || children.isEmpty())
                return false;
            QByteArray body = children.takeFirst() + metadata; // after the movie header
            for (const QByteArray &child : children)
                body += child;
            data.replace(at + 8, size - 8, body);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            return f.write(data) == data.size();
        }
        at += size;
    }
    return false;
}

bool makeSource(const QDir &dir, const Source &source)
{
    const QString out = dir.filePath(source.file);
    const auto picture = [](const QString &size, double seconds) {
        return QStringList{"-f", "lavfi", "-i",
                           QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(size).arg(seconds)};
    };
    const auto sound = [](double seconds, int rate = 48000) {
        return QStringList{
            "-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds)};
    };
    const QStringList h264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    const QStringList stereoAac = {"-ac", "2", "-c:a", "aac"};
    const QString key = source.key;
    const double t = source.seconds;
    if (key == "ordinary")
        return ffmpeg(picture("320x180", t) + sound(t) + h264 + stereoAac + QStringList{out});
    if (key == "cover_mp4") {
        const QString cover = dir.filePath("cover.png");
        return ffmpeg(QStringList{"-f", "lavfi", "-i", "color=c=red:size=64x64", "-frames:v", "1", cover}) &&
               ffmpeg(QStringList{"-i", cover} + picture("320x180", t) + sound(t) +
                      QStringList{"-map", "0", "-map", "1", "-map", "2", "-c:v:0", "png", "-disposition:v:0",
                                  "attached_pic", "-c:v:1", "libx264", "-preset", "ultrafast", "-pix_fmt:v:1",
                                  "yuv420p"} +
                      stereoAac + QStringList{out}) &&
               moveMetadataFirst(out);
    }
    if (key == "picture_mkv") {
        const QString cover = dir.filePath("picture.png");
        return ffmpeg(QStringList{"-f", "lavfi", "-i", "color=c=red:size=64x64", "-frames:v", "1", cover}) &&
               ffmpeg(QStringList{"-i", cover} + picture("320x180", t) + sound(t) +
                      QStringList{"-map", "0", "-map", "1", "-map", "2", "-c:v:0", "mjpeg", "-c:v:1",
                                  "libx264", "-preset", "ultrafast", "-pix_fmt:v:1", "yuv420p"} +
                      stereoAac + QStringList{out});
    }
    if (key == "dvd")
        return ffmpeg(picture("720x576", t) + sound(t) +
                      QStringList{"-c:v", "mpeg2video", "-b:v", "3M", "-aspect", "16:9", "-ac", "2", "-c:a",
                                  "mp2", "-f", "vob", out});
    if (key == "upright") {
        const QString plain = dir.filePath("upright-plain.mp4");
        return ffmpeg(picture("320x180", t) + sound(t) + h264 + stereoAac + QStringList{plain}) &&
               ffmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", out});
    }
    if (key == "interlaced")
        return ffmpeg(QStringList{"-f", "lavfi", "-i", interlacedPictures} + sound(t) +
                      QStringList{"-vf", "interlace=scan=tff", "-c:v", "mpeg2video", "-flags", "+ildct+ilme",
                                  "-b:v", "6M", "-aspect", "16:9", "-ac", "2", "-c:a", "mp2", out});
    if (key == "late_sound")
        return ffmpeg(picture("320x180", t) + QStringList{"-itsoffset", "2"} + sound(t - 2) + h264 +
                      stereoAac + QStringList{out});
    if (key == "timecode_mov")
        return ffmpeg(picture("320x180", t) + sound(t) + h264 +
                      QStringList{"-ac", "2", "-c:a", "pcm_s16le", "-timecode", "10:00:00:00", out});
    if (key == "hlg" || key == "pq") {
        const QString transfer = key == "hlg" ? "arib-std-b67" : "smpte2084";
        // The SDR pattern carried into the HDR signal, as a camera would record it.
        return ffmpeg(picture("320x180", t) + sound(t) +
                      QStringList{"-vf",
                                  "zscale=tin=bt709:min=bt709:pin=bt709:t=" + transfer +
                                      ":m=bt2020nc:p=bt2020:npl=100,format=yuv420p10le",
                                  "-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                  "log-level=error", "-color_primaries", "bt2020", "-color_trc", transfer,
                                  "-colorspace", "bt2020nc", "-tag:v", "hvc1"} +
                      stereoAac + QStringList{out});
    }
    if (key == "loud_51" || key == "ordinary_51") {
        const QString sound = key == "loud_51" ? surround(0.5, 0.977) : surround(0.05, 0.1);
        return ffmpeg(picture("320x180", t) + QStringList{"-f", "lavfi", "-i", sound} + h264 +
                      QStringList{"-c:a", "ac3", "-b:a", "448k", out});
    }
    if (key == "camcorder_mts")
        return ffmpeg(picture("640x360", t) + sound(t) + h264 +
                      QStringList{"-c:a", "ac3", "-ac", "2", "-f", "mpegts", out});
    if (key == "preview_mp4") {
        // The preview: black with a small white square moving across it; then the film.
        return ffmpeg(QStringList{"-f", "lavfi", "-i",
                                  QStringLiteral("color=c=black:size=320x180:rate=25:duration=%1,"
                                                 "drawbox=x='mod(t*200,300)':y=80:w=20:h=20:c=white:t=fill")
                                      .arg(t)} +
                      picture("1280x720", t) + sound(t) +
                      QStringList{"-map", "0", "-map", "1", "-map", "2"} + h264 + stereoAac + QStringList{out});
    }
    if (key == "damaged_sound") {
        // Every byte of the sound's packets changed; the picture is whole.
        const QString whole = dir.filePath("whole.mkv");
        return ffmpeg(picture("320x180", t) + sound(t) + h264 + QStringList{"-c:a", "ac3", "-ac", "2", whole}) &&
               ffmpeg({"-i", whole, "-map", "0", "-c", "copy", "-bsf:a", "noise=amount=1", out});
    }
    if (source.flashes) {
        // Black, with a white flash for 0.2 s at every whole second; a 1 kHz beep at the same moments.
        const QString at = QStringLiteral("gte(t,0.9)*lt(mod(t+0.0005,1),0.2)");
        const bool ntsc = key == "ntsc";
        const QString size =
            ntsc ? "720x480" : QStringLiteral("%1x%2").arg(source.displayWidth).arg(source.displayHeight);
        return ffmpeg(
            QStringList{
                "-f", "lavfi", "-i",
                QStringLiteral("color=c=black:size=%1:rate=%2:duration=%3,"
                               "drawbox=c=white:t=fill:enable='%4'")
                        .arg(size, source.rate)
                        .arg(t)
                        .arg(at) +
                    (ntsc ? ",setsar=8/9" : ""),
                "-f", "lavfi", "-i",
                QStringLiteral("aevalsrc='if(%1,0.5*sin(2*PI*1000*t),0)':s=48000:d=%2").arg(at).arg(t)} +
            (key == "wmv" ? QStringList{"-c:v", "wmv2", "-b:v", "1M", "-c:a", "wmav2", "-ac", "2"}
                          : h264 + stereoAac) +
            QStringList{out});
    }
    if (key == "tiny_4_3")
        return ffmpeg(picture("160x120", t) + sound(t) + h264 + stereoAac + QStringList{out});
    if (key == "dv_avi")
        return ffmpeg(QStringList{"-f", "lavfi", "-i", interlacedPictures} + sound(t) +
                      QStringList{"-vf", "interlace=scan=bff,setsar=16/15", "-c:v", "dvvideo", "-pix_fmt",
                                  "yuv420p", "-ac", "2", "-c:a", "pcm_s16le", out});
    if (key == "commentary_mkv") {
        const auto tone = [t](int hz) {
            return QStringList{
                "-f", "lavfi", "-i",
                QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2").arg(hz).arg(t)};
        };
        return ffmpeg(picture("320x180", t) + tone(300) + tone(1000) +
                      QStringList{"-map", "0", "-map", "1", "-map", "2"} + h264 + stereoAac +
                      QStringList{"-metadata:s:a:0", "language=eng", "-metadata:s:a:0", "title=Commentary",
                                  "-disposition:a:0", "comment", "-metadata:s:a:1", "language=eng",
                                  "-disposition:a:1", "default", out});
    }
    if (key == "sound_96k")
        return ffmpeg(picture("320x180", t) + sound(t, 96000) + h264 +
                      QStringList{"-ac", "2", "-c:a", "flac", out});
    return false;
}

QJsonObject probe(const QString &path)
{
    const Result r = run(ffprobePath(), {"-v", "error", "-count_packets", "-show_streams", "-show_format",
                                         "-of", "json", path});
    return QJsonDocument::fromJson(r.out).object();
}

// Decodes through `filter` and returns what ffmpeg printed.
QString analyse(const QStringList &inputs, const QString &filter)
{
    const Result r = run(ffmpegPath(), QStringList{"-hide_banner", "-nostats"} + inputs +
                                           QStringList{"-lavfi", filter, "-f", "null", "-"});
    return QString::fromUtf8(r.err);
}

// What the tests read of a preset.
QStringList optionsOf(const Preset &preset)
{
    return preset.args();
}
Frame frameOf(const Preset &preset)
{
    return preset.video.frame;
}
int fixedRateOf(const Preset &preset)
{
    return preset.video.frameRate;
}

QJsonObject firstVideo(const QJsonObject &probed)
{
    for (const QJsonValue &v : probed.value("streams").toArray())
        if (v.toObject().value("codec_type").toString() == "video")
            return v.toObject();
    return {};
}

// Converts one row and reads the output back (run on the pool: the rows then only judge).
Outcome convertAndRead(const QDir &dir, const Run &r, MediaInfo info, bool plainLists)
{
    const Source &source = sourceByKey(r.sourceKey);
    const QString input = dir.filePath(source.file);
    const Preset preset = Presets::byId(r.presetId);
    // Only to show what the matrix catches: the lists as they were before the adaptations.
    if (plainLists)
        info = MediaInfo{};
    const std::optional<qint64> audio =
        info.tracks.isEmpty() && !plainLists
            ? std::nullopt
            : std::optional<qint64>(TrackChoices::index(source.choice, info.tracks));
    Outcome o;
    o.arguments = TranscodePlan::arguments(input, r.output, preset, info, audio);
    const Result result = run(ffmpegPath(), o.arguments);
    o.ran = true;
    o.exitCode = result.ok ? 0 : std::max(1, result.exitCode);
    o.errors = QString::fromUtf8(result.err);
    if (!result.ok) {
        // The message the app shows: ffmpeg's lines read as the run reads them.
        FfmpegReport report(info.duration, r.output);
        for (const QByteArray &line : result.err.split('\n'))
            report.add(line);
        const FfmpegReport::Names names{input, input, source.file, r.output, QFileInfo(r.output).fileName(),
                                        FailureMessage::InputStreams::of(info)};
        QStringList shown;
        o.message = report.afterFailedExit(o.exitCode, false, names, &shown).message;
        return o;
    }
    o.probed = probe(r.output);
    if (source.levels) {
        const QString stats = "astats=measure_perchannel=none";
        // Peaks over the whole sound; the level over its middle (an MP3 in an AVI keeps the
        // encoder's silence in front, which is no change of level).
        const QString downmix = "aformat=sample_fmts=flt:channel_layouts=stereo,";
        const QString middle = "atrim=start=0.2:end=0.8,";
        o.levels = analyse({"-i", r.output}, "[0:a]" + stats) + "\nSOURCE\n" +
                   analyse({"-i", input}, "[0:a]" + downmix + stats) + "\nMIDDLE\n" +
                   analyse({"-i", r.output}, "[0:a]" + middle + stats) + "\nSOURCE\n" +
                   analyse({"-i", input}, "[0:a]" + downmix + middle + stats);
        // Samples at or beyond full scale, as a player turns them into 16 bits.
        const Result samples = run(ffmpegPath(), {"-v", "error", "-i", r.output, "-map", "0:a:0", "-f", "f32le", "-"});
        if (samples.ok) {
            o.clipped = 0;
            const auto *values = reinterpret_cast<const float *>(samples.out.constData());
            for (qsizetype i = 0; i < samples.out.size() / qsizetype(sizeof(float)); ++i)
                if (std::fabs(values[i]) >= 32767.0f / 32768.0f)
                    ++o.clipped;
        }
    }
    if (source.flashes && !preset.hasVideo) {
        const QString silences = "[0:a]silencedetect=n=-30dB:d=0.1";
        o.beeps = analyse({"-i", r.output}, silences) + "\nSOURCE\n" + analyse({"-i", input}, silences);
    }
    if (source.tone > 0) {
        // The sources' tones: 1 kHz for the main track, 300 Hz for the commentary.
        for (const int hz : {source.tone, source.tone == 1000 ? 300 : 1000}) {
            const QString text =
                analyse({"-i", r.output},
                        QStringLiteral("[0:a]bandpass=f=%1:width_type=q:width=8,volumedetect").arg(hz));
            const QRegularExpressionMatch m = QRegularExpression("mean_volume: ([-0-9.]+) dB").match(text);
            o.toneLevels << (m.hasMatch() ? m.captured(1).toDouble() : -1000);
        }
    }
    if (!preset.hasVideo)
        return o;
    if (source.flashes)
        o.sync = analyse({"-i", r.output}, "[0:v]signalstats,metadata=print:key=lavfi.signalstats.YAVG;"
                                           "[0:a]silencedetect=n=-30dB:d=0.1");
    if (optionsOf(preset).value(optionsOf(preset).indexOf("-vf") + 1).contains("pad="))
        o.crop = analyse({"-i", r.output}, "cropdetect=limit=24:round=2:reset=0");
    if (source.interlaced) {
        // The pictures the fields were taken from, shaped as the output: fitted into the frame, or
        // brought to the output's size.
        const QJsonObject made = firstVideo(o.probed);
        const QString shape = frameOf(preset).fit == Frame::Fit::Padded
                                  ? Presets::fit(frameOf(preset).width, frameOf(preset).height)
                                  : QStringLiteral("scale=%1:%2,setsar=1,format=yuv420p")
                                        .arg(made.value("width").toInt())
                                        .arg(made.value("height").toInt());
        o.comparison = analyse(
            {"-i", r.output, "-f", "lavfi", "-i",
             interlacedPictures + ",select='not(mod(n,2))',setpts=N/25/TB,scale=" +
                 QStringLiteral("%1:%2,setsar=1,").arg(source.displayWidth).arg(source.displayHeight) +
                 shape},
            "[0:v]setpts=PTS-STARTPTS[out];[1:v]setpts=PTS-STARTPTS[truth];[out][truth]psnr=shortest=1");
    }
    if (source.lateSound)
        o.silence = analyse({"-i", r.output}, "[0:a]silencedetect=n=-50dB:d=0.5");
    if (preset.ext == "avi")
        o.startPackets = QString::fromUtf8(run(ffprobePath(), {"-v", "error", "-select_streams", "v:0",
                                                               "-show_entries", "packet=pts", "-read_intervals",
                                                               "%+#8", "-of", "csv=p=0", r.output})
                                               .out);
    if (source.film)
        o.brightness = analyse({"-i", r.output}, "[0:v]signalstats,metadata=print:key=lavfi.signalstats.YAVG");
    if (source.hdr) {
        // The SDR pictures the HDR source was made from, shaped as the preset shapes them.
        const QString shape = optionsOf(preset).value(optionsOf(preset).indexOf("-vf") + 1);
        const QString saturation = ",signalstats,metadata=print";
        o.colour = analyse({"-i", r.output}, "[0:v]null" + saturation) + "\nSDR\n" +
                   analyse({"-f", "lavfi", "-i", hdrPictures + "," + shape}, "[0:v]null" + saturation);
    }
    return o;
}

int even(double v)
{
    return int(std::lround(v / 2)) * 2;
}

// The output size a preset promises for a picture shown at w×h.
// A padded frame is exactly its size. A box holds a landscape picture within its width and height
// and an upright one within its width as the height; a picture already inside keeps its size.
QSize promisedSize(const Preset &preset, int w, int h)
{
    const Frame frame = frameOf(preset);
    if (frame.fit == Frame::Fit::Padded)
        return {frame.width, frame.height};
    const int boxWidth = h > w ? frame.width * w / h : frame.width;
    const int boxHeight = h > w ? frame.width : frame.height;
    const double scale = std::min({1.0, double(boxWidth) / w, double(boxHeight) / h});
    return {even(w * scale), even(h * scale)};
}

// The picture inside the head-unit frame.
QSize framedPicture(int w, int h)
{
    if (double(w) / h > 720.0 / 480.0)
        return {720, int(std::lround(720.0 * h / w))};
    return {int(std::lround(480.0 * w / h)), 480};
}

std::optional<double> number(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// "30000/1001" or "25".
double rate(const QString &text)
{
    const QStringList parts = text.split('/');
    if (parts.size() == 1)
        return parts[0].toDouble();
    return parts.size() == 2 && parts[1].toDouble() > 0 ? parts[0].toDouble() / parts[1].toDouble() : 0;
}

} // namespace

class TestMatrix : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QHash<QString, Outcome> m_outcomes; // by row tag
    QHash<QString, Run> m_runs;
    QHash<QString, MediaInfo> m_infos; // by source key
    QFile m_report;
    QString m_note;

    static QString tag(const QString &source, const QString &preset) { return source + " × " + preset; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(Tools::ffmpeg() && Tools::ffprobe());
        const QDir dir(m_dir.path());
        QDir().mkpath(dir.filePath("out"));

        // A few conversions at once: each ffmpeg runs several threads of its own.
        QThreadPool pool;
        pool.setMaxThreadCount(qBound(2, QThread::idealThreadCount() / 2, 4));
        const QList<std::optional<MediaInfo>> made = QtConcurrent::blockingMapped(
            &pool, sources(), [&dir](const Source &s) -> std::optional<MediaInfo> {
                if (!makeSource(dir, s))
                    return std::nullopt;
                // The probe is bounded in time; on a busy machine it may give up: ask again (every
                // source has a picture and sound).
                MediaInfo info;
                for (int attempt = 0; attempt < 3 && (info.width <= 0 || info.tracks.isEmpty()); ++attempt)
                    info = MediaInfo::probe(dir.filePath(s.file));
                return info;
            });
        QHash<QString, MediaInfo> infos;
        for (int i = 0; i < made.size(); ++i) {
            QVERIFY2(made[i], qPrintable(sources()[i].key));
            infos.insert(sources()[i].key, *made[i]);
        }
        m_infos = infos;

        QList<Run> runs;
        for (const Source &source : sources())
            for (const Preset &preset : Presets::all()) {
                if (!concerns(source, preset))
                    continue;
                const Run r{source.key, preset.id,
                            dir.filePath("out/" + source.key + "." + preset.id + "." + preset.ext)};
                runs << r;
                m_runs.insert(tag(source.key, preset.id), r);
            }
        const bool plainLists = qEnvironmentVariableIsSet("TARNEL_MATRIX_PLAIN_LISTS");
        const QList<Outcome> outcomes =
            QtConcurrent::blockingMapped(&pool, runs, [&dir, &infos, plainLists](const Run &r) {
                return convertAndRead(dir, r, infos.value(r.sourceKey), plainLists);
            });
        for (int i = 0; i < runs.size(); ++i)
            m_outcomes.insert(tag(runs[i].sourceKey, runs[i].presetId), outcomes[i]);

        const QString reportPath = qEnvironmentVariable("TARNEL_COMPATIBILITY_OUT");
        if (!reportPath.isEmpty()) {
            m_report.setFileName(reportPath);
            QVERIFY(m_report.open(QIODevice::WriteOnly | QIODevice::Truncate));
            for (const Preset &preset : Presets::all())
                m_report.write(QStringList{"preset", preset.id, preset.name}.join('\t').toUtf8() + '\n');
            for (const Source &source : sources())
                m_report.write(
                    QStringList{"source", source.key, source.label, source.checks}.join('\t').toUtf8() +
                    '\n');
        }
    }

    void matrix_data()
    {
        QTest::addColumn<QString>("sourceKey");
        QTest::addColumn<QString>("presetId");
        for (const Source &source : sources())
            for (const Preset &preset : Presets::all())
                if (concerns(source, preset))
                    QTest::newRow(qPrintable(tag(source.key, preset.id))) << source.key << preset.id;
    }

    void matrix()
    {
        QFETCH(QString, sourceKey);
        QFETCH(QString, presetId);
        const Source &source = sourceByKey(sourceKey);
        const Preset preset = Presets::byId(presetId);
        const Outcome outcome = m_outcomes.value(tag(sourceKey, presetId));
        const QString output = m_runs.value(tag(sourceKey, presetId)).output;
        m_note.clear();
        // The file is taken by its name, whatever the case of its extension.
        QVERIFY2(MediaFiles::isMediaPath(QFile::encodeName("/v/" + source.file)),
                 qPrintable(source.file));
        if (!source.failure.isEmpty()) {
            // A source that cannot be converted: the message names what failed.
            QVERIFY2(outcome.ran && outcome.exitCode != 0, qPrintable(outcome.arguments.join(QLatin1Char(' '))));
            QVERIFY2(outcome.message == source.failure,
                     qPrintable(outcome.message + "\n" + outcome.errors.right(1500)));
            m_note = QStringLiteral("«%1»").arg(outcome.message);
            return;
        }
        QVERIFY2(outcome.ran && outcome.exitCode == 0,
                 qPrintable(outcome.errors + "\n" + outcome.arguments.join(QLatin1Char(' '))));

        const QJsonObject probed = outcome.probed;
        QJsonObject video, audio;
        int others = 0;
        for (const QJsonValue &v : probed.value("streams").toArray()) {
            const QJsonObject s = v.toObject();
            const QString type = s.value("codec_type").toString();
            if (type == "video" && video.isEmpty())
                video = s;
            else if (type == "audio" && audio.isEmpty())
                audio = s;
            else
                ++others;
        }
        // Stream kinds and counts: the picture (video presets) and one sound, nothing else.
        QCOMPARE(others, 0);
        QCOMPARE(!video.isEmpty(), preset.hasVideo);
        QVERIFY(!audio.isEmpty());

        // Sound: codec, two channels, the preset's rate, or at most 48 kHz.
        const QString audioCodec = optionsOf(preset).value(optionsOf(preset).indexOf("-c:a") + 1);
        const QHash<QString, QString> codecNames = {{"aac", "aac"}, {"libmp3lame", "mp3"}, {"mp2", "mp2"}};
        QCOMPARE(audio.value("codec_name").toString(), codecNames.value(audioCodec));
        QCOMPARE(audio.value("channels").toInt(), 2);
        const int presetRate = optionsOf(preset).contains("-ar")
                                   ? optionsOf(preset).value(optionsOf(preset).indexOf("-ar") + 1).toInt()
                                   : 0;
        const int sampleRate = audio.value("sample_rate").toString().toInt();
        QCOMPARE(sampleRate, presetRate ? presetRate : 48000);

        const QString kHz = QString::number(sampleRate / 1000.0) + QStringLiteral(" kHz");
        // The chosen track's own tone, far above the other track's.
        QString toneNote;
        if (source.tone > 0) {
            QCOMPARE(outcome.toneLevels.size(), 2);
            QVERIFY2(outcome.toneLevels[0] > outcome.toneLevels[1] + 20,
                     qPrintable(QStringLiteral("%1 Hz at %2 dB, the other tone at %3 dB")
                                    .arg(source.tone)
                                    .arg(outcome.toneLevels[0])
                                    .arg(outcome.toneLevels[1])));
            toneNote = QStringLiteral(", %1 Hz track").arg(source.tone);
        }
        // Sound made stereo from more channels: below full scale, not a sample clipped; an ordinary
        // film at the level of the plain downmix.
        QString levelNote;
        if (source.levels) {
            const QStringList parts = QString(outcome.levels).replace("\nMIDDLE\n", "\nSOURCE\n").split("\nSOURCE\n");
            QCOMPARE(parts.size(), 4);
            const auto stat = [](const QString &text, const QString &name) {
                const QRegularExpressionMatch m =
                    QRegularExpression(QRegularExpression::escape(name) + ": ([-+0-9.]+)").match(text);
                return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
            };
            const double peak = stat(parts[0], "Peak level dB");
            const double rms = stat(parts[2], "RMS level dB");
            const double plainPeak = stat(parts[1], "Peak level dB");
            const double plainRms = stat(parts[3], "RMS level dB");
            QVERIFY2(std::isfinite(peak) && std::isfinite(rms) && std::isfinite(plainRms),
                     qPrintable(outcome.levels.right(1500)));
            QVERIFY2(outcome.clipped == 0, qPrintable(QStringLiteral("%1 samples at full scale").arg(outcome.clipped)));
            QVERIFY2(peak < 0, qPrintable(QStringLiteral("peak %1 dBFS").arg(peak)));
            if (plainPeak < -1.5) {
                // Nothing for the limiter to do: the level is the downmix's own.
                QVERIFY2(qAbs(rms - plainRms) <= 0.3,
                         qPrintable(QStringLiteral("RMS %1 dB, the plain downmix %2 dB").arg(rms).arg(plainRms)));
            }
            levelNote = QStringLiteral(", peak %1 dBFS (plain downmix %2), %3 clipped, RMS %4 dB (plain %5)")
                            .arg(peak, 0, 'f', 2)
                            .arg(plainPeak, 0, 'f', 2)
                            .arg(outcome.clipped)
                            .arg(rms, 0, 'f', 2)
                            .arg(plainRms, 0, 'f', 2);
        }
        // Sound alone: each beep where the source plays it.
        if (source.flashes && !preset.hasVideo) {
            const QStringList parts = outcome.beeps.split("\nSOURCE\n");
            QCOMPARE(parts.size(), 2);
            QList<QList<double>> starts;
            for (const QString &part : parts) {
                QList<double> found;
                for (auto it = QRegularExpression("silence_end: ([0-9.]+)").globalMatch(part); it.hasNext();)
                    if (const double end = it.next().captured(1).toDouble(); end < source.seconds - 0.5)
                        found << end;
                starts << found;
            }
            const int seconds = int(source.seconds) - 1;
            QVERIFY2(starts[0].size() == seconds && starts[1].size() == seconds,
                     qPrintable(QStringLiteral("%1 beeps, the source %2").arg(starts[0].size()).arg(starts[1].size())));
            double worst = 0;
            for (int i = 0; i < seconds; ++i) {
                const double offset = starts[0][i] - starts[1][i];
                QVERIFY2(qAbs(offset) <= 0.040 + 1e-6,
                         qPrintable(QStringLiteral("beep %1: %2 ms after the source's")
                                        .arg(i + 1)
                                        .arg(std::lround(offset * 1000))));
                if (qAbs(offset) > qAbs(worst))
                    worst = offset;
            }
            levelNote += QStringLiteral(", beeps within %1 ms of the source's").arg(std::lround(qAbs(worst) * 1000));
        }
        if (!preset.hasVideo) {
            m_note = kHz + toneNote + levelNote;
            return;
        }

        // Picture: codec and profile, size, square pixels, 8-bit 4:2:0, 25 frames a second, SDR.
        const QString videoCodec = optionsOf(preset).value(optionsOf(preset).indexOf("-c:v") + 1);
        const int level = video.value("level").toInt();
        if (videoCodec == "libx264") {
            QCOMPARE(video.value("codec_name").toString(), QStringLiteral("h264"));
            if (optionsOf(preset).contains("baseline")) {
                QCOMPARE(video.value("profile").toString(), QStringLiteral("Constrained Baseline"));
                QCOMPARE(level, 30);
            } else {
                QCOMPARE(video.value("profile").toString(), QStringLiteral("High"));
                // No output has more than 1080 lines: no level above 4.0.
                QVERIFY2(level <= 40, qPrintable(QString::number(level)));
            }
        } else if (videoCodec == "mpeg4") {
            QCOMPARE(video.value("codec_tag_string").toString(), QStringLiteral("XVID"));
            QCOMPARE(video.value("profile").toString(), QStringLiteral("Simple Profile"));
            QCOMPARE(level, 5);
        } else {
            QCOMPARE(video.value("codec_name").toString(), QStringLiteral("mpeg2video"));
        }
        const QSize size(video.value("width").toInt(), video.value("height").toInt());
        const QSize promised = promisedSize(preset, source.displayWidth, source.displayHeight);
        QVERIFY2(qAbs(size.width() - promised.width()) <= 2 && qAbs(size.height() - promised.height()) <= 2,
                 qPrintable(QStringLiteral("%1×%2, promised %3×%4")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(promised.width())
                                .arg(promised.height())));
        QVERIFY(size.width() % 2 == 0 && size.height() % 2 == 0);
        // Square pixels (the width-only scale of the general presets may leave a rounding, 1280:1281).
        const QString sar = video.value("sample_aspect_ratio").toString();
        const double pixelAspect = sar.isEmpty() ? 1.0 : rate(QString(sar).replace(':', '/'));
        QVERIFY2(qAbs(pixelAspect - 1.0) < 0.01, qPrintable(sar));
        QCOMPARE(video.value("pix_fmt").toString(), QStringLiteral("yuv420p"));
        // The preset's fixed rate, or the source's own.
        const double frameRate = fixedRateOf(preset) > 0 ? fixedRateOf(preset) : rate(source.rate);
        QVERIFY2(qAbs(rate(video.value("avg_frame_rate").toString()) - frameRate) < 0.01,
                 qPrintable(video.value("avg_frame_rate").toString()));
        for (const QString key : {"color_transfer", "color_primaries"}) {
            const QString value = video.value(key).toString();
            QVERIFY2(!value.contains("smpte2084") && !value.contains("arib") && !value.contains("bt2020"),
                     qPrintable(key + "=" + value));
        }
        for (const QJsonValue &side : video.value("side_data_list").toArray())
            QCOMPARE(side.toObject().value("rotation").toDouble(), 0.0);

        // The motion, not a still picture: as many frames as the picture lasts.
        const int packets = video.value("nb_read_packets").toString().toInt();
        QVERIFY2(packets >= int(source.seconds * frameRate * 0.9),
                 qPrintable(QString::number(packets) + " frames"));
        // A whole-second source: exactly its length in frames (a frame more or less at the end).
        if (source.flashes)
            QVERIFY2(qAbs(packets - source.seconds * frameRate) <= 1,
                     qPrintable(QStringLiteral("%1 frames for %2 s").arg(packets).arg(source.seconds)));

        // Sound and picture start together.
        const auto videoStart = number(video.value("start_time"));
        const auto audioStart = number(audio.value("start_time"));
        if (videoStart && audioStart)
            QVERIFY2(qAbs(*videoStart - *audioStart) < 0.1,
                     qPrintable(QStringLiteral("%1 / %2").arg(*videoStart).arg(*audioStart)));

        // The picture inside the head unit's frame keeps its shape.
        QString framedNote;
        if (size == QSize(720, 480)) {
            const QString crop = outcome.crop;
            const QRegularExpressionMatchIterator all =
                QRegularExpression("crop=(\\d+):(\\d+):").globalMatch(crop);
            QRegularExpressionMatch last;
            for (auto it = all; it.hasNext();)
                last = it.next();
            QVERIFY2(last.hasMatch(), qPrintable(crop.right(500)));
            const QSize framed = framedPicture(source.displayWidth, source.displayHeight);
            const QSize seen(last.captured(1).toInt(), last.captured(2).toInt());
            // Edges blur a few pixels into the bars; a wrong shape is off by a hundred or more.
            QVERIFY2(qAbs(seen.width() - framed.width()) <= 10 && qAbs(seen.height() - framed.height()) <= 10,
                     qPrintable(QStringLiteral("picture %1×%2 in the frame, expected %3×%4")
                                    .arg(seen.width())
                                    .arg(seen.height())
                                    .arg(framed.width())
                                    .arg(framed.height())));
            framedNote = QStringLiteral(" (picture %1×%2)").arg(seen.width()).arg(seen.height());
        }

        // Deinterlaced frames look like the pictures of their moment (a woven or blended frame
        // scores far lower).
        QString syncNote;  // what the source's own checks measured
        QString extraNote; // and what the new checks measured
        if (source.interlaced) {
            const QString text = outcome.comparison;
            const QRegularExpressionMatch m = QRegularExpression("average:([0-9.]+|inf)").match(text);
            QVERIFY2(m.hasMatch(), qPrintable(text.right(500)));
            const double psnr = m.captured(1) == "inf" ? 100 : m.captured(1).toDouble();
            QVERIFY2(psnr >= 30, qPrintable(QStringLiteral("PSNR %1 dB").arg(psnr)));
            syncNote = QStringLiteral(", PSNR %1 dB").arg(psnr, 0, 'f', 1);
        }

        // HDR: tone-mapped pictures keep their colour; HDR signal shown as SDR looks washed out (a
        // third of the saturation or less).
        if (source.hdr) {
            const QStringList parts = outcome.colour.split("\nSDR\n");
            QCOMPARE(parts.size(), 2);
            const double seen = meanOf(parts[0], "lavfi.signalstats.SATAVG");
            const double meant = meanOf(parts[1], "lavfi.signalstats.SATAVG");
            QVERIFY2(meant > 0 && seen >= 0.45 * meant,
                     qPrintable(QStringLiteral("saturation %1 of %2").arg(seen).arg(meant)));
            // As bright as the SDR pictures it was made from.
            const double luma = meanOf(parts[0], "lavfi.signalstats.YAVG");
            const double sdrLuma = meanOf(parts[1], "lavfi.signalstats.YAVG");
            QVERIFY2(sdrLuma > 0 && luma >= 0.9 * sdrLuma && luma <= 1.1 * sdrLuma,
                     qPrintable(QStringLiteral("mean luma %1, SDR %2").arg(luma).arg(sdrLuma)));
            extraNote += QStringLiteral(", mean luma %1 (SDR %2)").arg(luma, 0, 'f', 1).arg(sdrLuma, 0, 'f', 1);
        }
        // AVI: the picture's timestamps run on from zero without a gap.
        if (preset.ext == "avi") {
            const QStringList stamps = outcome.startPackets.split('\n', Qt::SkipEmptyParts);
            QVERIFY2(stamps.size() >= 5, qPrintable(outcome.startPackets));
            for (int i = 0; i < stamps.size(); ++i)
                QVERIFY2(stamps[i].trimmed().toInt() == i, qPrintable(stamps.join(' ')));
            extraNote += QStringLiteral(", picture stamped 0, 1, 2… without a gap");
        }
        // The film, not its preview: the probe chose the larger picture, and the output shows it.
        if (source.film) {
            const MediaInfo info = m_infos.value(sourceKey);
            QCOMPARE(info.resolution(), QStringLiteral("1280×720"));
            const double luma = meanOf(outcome.brightness, "lavfi.signalstats.YAVG");
            QVERIFY2(luma > 50, qPrintable(QStringLiteral("mean luma %1: the dark preview").arg(luma)));
            extraNote += QStringLiteral(", film %1 chosen (mean luma %2)").arg(info.resolution()).arg(luma, 0, 'f', 1);
        }

        // Late sound: real silence in front, so every player starts it with the picture.
        if (source.lateSound) {
            const QString text = outcome.silence;
            const QRegularExpressionMatch start =
                QRegularExpression("silence_start: ([-0-9.e]+)").match(text);
            const QRegularExpressionMatch end = QRegularExpression("silence_end: ([0-9.]+)").match(text);
            QVERIFY2(start.hasMatch() && end.hasMatch(), qPrintable(text.right(500)));
            QVERIFY2(start.captured(1).toDouble() < 0.05, qPrintable(start.captured(0)));
            QVERIFY2(qAbs(end.captured(1).toDouble() - 2.0) < 0.15, qPrintable(end.captured(0)));
        }

        // Picture and sound in step: each flash against its beep, from the first second to the last.
        if (source.flashes) {
            QList<double> flashes;
            bool bright = false;
            double at = 0;
            for (const QString &line : outcome.sync.split('\n')) {
                const QRegularExpressionMatch time = QRegularExpression("pts_time:([-0-9.e]+)").match(line);
                if (time.hasMatch())
                    at = time.captured(1).toDouble();
                const QRegularExpressionMatch luma =
                    QRegularExpression("lavfi\\.signalstats\\.YAVG=([0-9.]+)").match(line);
                if (!luma.hasMatch())
                    continue;
                const bool now = luma.captured(1).toDouble() > 60;
                if (now && !bright)
                    flashes << at;
                bright = now;
            }
            QList<double> beeps;
            // (The silence that lasts to the end is reported as ending there.)
            for (auto it = QRegularExpression("silence_end: ([0-9.]+)").globalMatch(outcome.sync);
                 it.hasNext();)
                if (const double end = it.next().captured(1).toDouble(); end < source.seconds - 0.5)
                    beeps << end;
            const int seconds = int(source.seconds) - 1;
            QVERIFY2(
                flashes.size() == seconds && beeps.size() == seconds,
                qPrintable(QStringLiteral("%1 flashes, %2 beeps").arg(flashes.size()).arg(beeps.size())));
            double worst = 0;
            for (int i = 0; i < seconds; ++i) {
                const double offset = flashes[i] - beeps[i];
                QVERIFY2(qAbs(offset) <= 0.040 + 1e-6,
                         qPrintable(QStringLiteral("second %1: picture %2 ms after the sound")
                                        .arg(i + 1)
                                        .arg(std::lround(offset * 1000))));
                if (qAbs(offset) > qAbs(worst))
                    worst = offset;
            }
            syncNote = QStringLiteral(", %1 frames, in step within %2 ms")
                           .arg(packets)
                           .arg(std::lround(qAbs(worst) * 1000));
        }

        m_note = QStringLiteral("%1×%2%3, %4%5%6%7%8")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(framedNote, kHz, syncNote, toneNote, levelNote, extraNote);
    }

    // The extensions cameras, phones, tuners and old downloads use: a file of each kind, made by
    // this ffmpeg under its usual name in upper case, is taken as media, probed and converted.
    void extensions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("make"); // the codecs and the container
        QTest::addColumn<QString>("size");
        const QStringList h264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
        const QStringList ac3 = {"-c:a", "ac3", "-ac", "2"};
        const QStringList aac = {"-c:a", "aac", "-ac", "2"};
        const QStringList mpeg2 = {"-c:v", "mpeg2video", "-b:v", "2M"};
        const QStringList theora = {"-c:v", "libtheora", "-c:a", "libvorbis", "-ac", "2", "-f", "ogg"};
        QTest::newRow("mts: AVCHD camcorder") << "00001.MTS" << h264 + ac3 + QStringList{"-f", "mpegts"} << "320x180";
        QTest::newRow("m2ts: AVCHD, Blu-ray") << "00002.M2TS" << h264 + ac3 + QStringList{"-f", "mpegts"} << "320x180";
        QTest::newRow("mod: MPEG-2 camcorder") << "MOV001.MOD" << mpeg2 + ac3 + QStringList{"-f", "vob"} << "720x576";
        QTest::newRow("tod: MPEG-2 TS camcorder") << "MOV002.TOD" << mpeg2 + ac3 + QStringList{"-f", "mpegts"} << "720x576";
        QTest::newRow("dv: DV tape capture") << "TAPE.DV"
                                             << QStringList{"-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a",
                                                            "pcm_s16le", "-ac", "2", "-f", "dv"}
                                             << "720x576";
        QTest::newRow("ogv: Theora") << "CLIP.OGV" << theora << "320x180";
        QTest::newRow("ogg: Ogg with video") << "CLIP.OGG" << theora << "320x180";
        QTest::newRow("3g2: phone") << "PHONE.3G2" << QStringList{"-c:v", "mpeg4"} + aac + QStringList{"-f", "3g2"}
                                    << "176x144";
        QTest::newRow("f4v: Flash MP4") << "CLIP.F4V" << h264 + aac + QStringList{"-f", "f4v"} << "320x180";
        QTest::newRow("divx: DivX AVI") << "FILM.DIVX"
                                        << QStringList{"-c:v", "mpeg4", "-vtag", "DIVX", "-c:a", "libmp3lame", "-ac",
                                                       "2", "-f", "avi"}
                                        << "320x180";
        QTest::newRow("asf: Windows Media") << "CLIP.ASF"
                                            << QStringList{"-c:v", "wmv2", "-c:a", "wmav2", "-ac", "2", "-f", "asf"}
                                            << "320x180";
        QTest::newRow("rm: RealMedia") << "CLIP.RM" << QStringList{"-c:v", "rv10"} + ac3 + QStringList{"-f", "rm"}
                                       << "320x176";
        QTest::newRow("rmvb: RealMedia") << "CLIP.RMVB" << QStringList{"-c:v", "rv20"} + ac3 + QStringList{"-f", "rm"}
                                         << "320x180";
        QTest::newRow("gif: animation") << "LOOP.GIF" << QStringList{"-an", "-c:v", "gif", "-f", "gif"} << "160x90";
    }
    void extensions()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, make);
        QFETCH(QString, size);
        const QDir dir(m_dir.path());
        QDir().mkpath(dir.filePath("ext"));
        const QString source = dir.filePath("ext/" + name);
        QVERIFY(MediaFiles::isMediaPath(QFile::encodeName(source)));
        QVERIFY(MediaFiles::isMediaPath(QFile::encodeName(source.toLower())));
        QVERIFY(ffmpeg(QStringList{"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=25:duration=0.4").arg(size),
                                   "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.4"} +
                       make + QStringList{source}));
        const MediaInfo info = MediaInfo::probe(source);
        QVERIFY2(info.width > 0 && !info.videoCodec.isEmpty(), qPrintable(name));
        const Preset preset = Presets::byId("columbus");
        const TranscodePlan::Streams streams = TranscodePlan::streams(preset, info, TrackChoice::First);
        QCOMPARE(streams.lack, TranscodePlan::Streams::Lack::Nothing);
        const QString output = dir.filePath("ext/" + name + ".mp4");
        const Result converted =
            run(ffmpegPath(), TranscodePlan::arguments(source, output, preset, info, streams.audioStream));
        QVERIFY2(converted.ok, converted.err.right(1000).constData());
        const QJsonObject video = firstVideo(probe(output));
        QCOMPARE(video.value("width").toInt(), 720);
        QVERIFY(video.value("nb_read_packets").toString().toInt() >= 8);
        m_note = QStringLiteral("%1 %2, %3").arg(info.videoCodec, info.resolution(),
                                                  info.tracks.isEmpty() ? QStringLiteral("no sound")
                                                                        : QStringLiteral("with sound"));
    }

    void cleanup()
    {
        if (m_report.isOpen() && QTest::currentTestFunction() == QLatin1String("extensions")) {
            const QString row = QString::fromUtf8(QTest::currentDataTag());
            m_report.write(QStringList{"extension", row.section(':', 0, 0), row.section(": ", 1),
                                       QTest::currentTestFailed() ? "failed" : "ok",
                                       QTest::currentTestFailed() ? QString() : m_note}
                               .join('\t')
                               .toUtf8() +
                           '\n');
            m_report.flush();
        }
        if (!m_report.isOpen() || QTest::currentTestFunction() != QLatin1String("matrix"))
            return;
        const QString row = QString::fromUtf8(QTest::currentDataTag());
        const Run r = m_runs.value(row);
        m_report.write(QStringList{"result", r.sourceKey, r.presetId,
                                   QTest::currentTestFailed() ? "failed" : "ok",
                                   QTest::currentTestFailed() ? QString() : m_note}
                           .join('\t')
                           .toUtf8() +
                       '\n');
        m_report.flush();
    }
};

QTEST_GUILESS_MAIN(TestMatrix)
#include "tst_matrix.moc"
