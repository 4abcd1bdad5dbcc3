/*
 * Turns ffprobe's JSON answer about a source into a MediaInfo and answers questions about that
 * record. runProbe finds ffprobe, makes the path absolute, runs it with a time bound and a
 * priority, logs what it ran and found, and hands the output to fromJson. probe and probeForRun
 * are its two callers: they differ in timeout, priority and cancellation, and in whether a failure
 * is reported or turned into the empty record. fromJson reads the container's duration and lists
 * the audio tracks. It then picks one main video stream, skipping cover art and one-frame
 * pictures, and that stream fills the picture members, while the helpers above it refuse any JSON
 * value of the wrong type rather than guess.
 */
#include "mediainfo.h"

#include "argumentpath.h"
#include "files.h"
#include "medialog.h"
#include "numbers.h"
#include "process.h"
#include "tools.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// A JSON number counts as an integer only when it is a whole number.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    // A string such as "2" or a fraction such as 2.5 gives nothing; only JSON numbers like 2 or
    // 2.0 pass.
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // NaN and infinities are refused before the comparison with floor, and the magnitude bound
    // keeps the cast to qint64 in range and the integer exact.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return qint64(d);
}

// Any non-string value, a number or null included, reads as an empty string, so callers can
// compare the result without checking its type.
QString text(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

// A number that ffprobe prints as a string ("48000", "1.976009").
std::optional<double> numberText(const QJsonValue &value)
{
    // A JSON number gives nothing here: these ffprobe fields are read only in their string form,
    // and any other type counts as absent.
    if (!value.isString())
        return std::nullopt;
    return Numbers::parseDouble(QStringView(value.toString()));
}

// "25/1" → 25; nothing for "0/0" or anything else.
std::optional<double> ratio(const QString &text, QChar separator)
{
    // at <= 0 covers both a missing separator (-1) and an empty numerator ("/1").
    const qsizetype at = text.indexOf(separator);
    if (at <= 0)
        return std::nullopt;
    const auto num = Numbers::parseDouble(QStringView(text).first(at));
    const auto den = Numbers::parseDouble(QStringView(text).sliced(at + 1));
    // Both parts must be positive: "30000/1001" gives about 29.97, while "0/0", "25/0" or "-1/2"
    // give nothing, so callers can fall back to a default.
    if (!num || !den || *num <= 0 || *den <= 0)
        return std::nullopt;
    return *num / *den;
}

// Matroska's per-stream "DURATION" tag: "00:00:01.023000000".
std::optional<double> clockText(const QString &text)
{
    // Exactly three fields are needed; "01:02" or a plain "62.5" give nothing.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    const auto h = Numbers::parseDouble(QStringView(parts[0]));
    const auto m = Numbers::parseDouble(QStringView(parts[1]));
    const auto s = Numbers::parseDouble(QStringView(parts[2]));
    if (!h || !m || !s)
        return std::nullopt;
    // "00:00:01.023000000" gives 0·3600 + 0·60 + 1.023 = 1.023 s; "01:30:00.5" gives 5400.5 s.
    return *h * 3600 + *m * 60 + *s;
}

// Bits per sample from a pixel format name: "yuv420p10le" → 10, "yuv420p" → 8.
int bitDepthOf(const QString &pixelFormat)
{
    // An empty format means the probe gave none, which the record keeps as 0 (unknown) rather than
    // the 8 given to other names.
    if (pixelFormat.isEmpty())
        return 0;
    qsizetype end = pixelFormat.size();
    // The byte-order suffix is dropped first so the trailing digits can be found: "yuv420p10le"
    // (11 characters) ends at 9.
    if (pixelFormat.endsWith(QLatin1String("le")) || pixelFormat.endsWith(QLatin1String("be")))
        end -= 2;
    qsizetype begin = end;
    // Walks back over the trailing digits: for "yuv420p10le" begin stops at 7, leaving "10" with
    // 'p' before it.
    while (begin > 0 && pixelFormat.at(begin - 1).isDigit())
        --begin;
    // The digits must follow the planar "p" (yuv420p10), not belong to the layout (yuv420p, nv12).
    if (begin < end && begin > 0 && pixelFormat.at(begin - 1) == QLatin1Char('p'))
        return pixelFormat.mid(begin, end - begin).toInt();
    // Names without digits after the planar "p", such as "yuv420p" or "nv12", count as 8 bits.
    return 8;
}

// A video stream held as the main picture, with its position among all video streams (pictures
// included) so that the "0:v:N" selector names it.
struct VideoCandidate
{
    QJsonObject stream;
    qint64 ordinal = 0;
};

// How long one stream lasts: its own duration, or Matroska's DURATION tag.
std::optional<double> streamSeconds(const QJsonObject &stream)
{
    // ffprobe's per-stream duration comes first; when it is absent, the Matroska tag is read
    // through clockText instead.
    std::optional<double> seconds = numberText(stream.value(QLatin1String("duration")));
    if (!seconds) {
        const QJsonObject tags = stream.value(QLatin1String("tags")).toObject();
        seconds = clockText(text(tags.value(QLatin1String("DURATION"))));
    }
    return seconds;
}

// A picture rather than motion: flagged as cover art or still, or lasting a frame or two.
bool isPicture(const QJsonObject &stream)
{
    // Either disposition flag set to 1 marks the stream as a picture, whatever its length.
    const QJsonObject disposition = stream.value(QLatin1String("disposition")).toObject();
    if (wholeNumber(disposition.value(QLatin1String("attached_pic"))).value_or(0) == 1 ||
        wholeNumber(disposition.value(QLatin1String("still_image"))).value_or(0) == 1)
        return true;
    // When ffprobe counts frames, the count alone decides: one frame or none is a picture, two or
    // more are motion.
    if (const auto frames = numberText(stream.value(QLatin1String("nb_frames"))))
        return *frames <= 1;
    // Without a frame count the length is read as in streamSeconds; a stream with no length at all
    // is taken as motion.
    std::optional<double> seconds = numberText(stream.value(QLatin1String("duration")));
    if (!seconds) {
        const QJsonObject tags = stream.value(QLatin1String("tags")).toObject();
        seconds = clockText(text(tags.value(QLatin1String("DURATION"))));
    }
    if (!seconds)
        return false;
    // 25 frames per second is used when the rate is missing or "0/0".
    const double rate =
        ratio(text(stream.value(QLatin1String("avg_frame_rate"))), QLatin1Char('/')).value_or(25.0);
    // Less than 2.5 frames' worth is a picture: 0.08 s at 25 fps is 2 frames, a picture; 0.1 s is
    // 2.5 frames, motion.
    return *seconds * rate < 2.5;
}

} // namespace

bool MediaInfo::isInterlaced() const
{
    // Only the four two-letter orders count; "progressive", "unknown" and empty do not.
    return fieldOrder == QLatin1String("tt") || fieldOrder == QLatin1String("bb") ||
           fieldOrder == QLatin1String("tb") || fieldOrder == QLatin1String("bt");
}

QString MediaInfo::interlacing() const
{
    if (isInterlaced())
        return fieldOrder;
    // "unknown" counts the same as no order at all.
    const bool noOrder = fieldOrder.isEmpty() || fieldOrder == QLatin1String("unknown");
    // Standard-definition DV (1 to 576 lines) with no usable order gets bottom field first; DV of
    // any other height, height 0 included, stays empty.
    if (noOrder && videoCodec == QLatin1String("dvvideo") && height > 0 && height <= 576)
        return QStringLiteral("bb");
    return {};
}

bool MediaInfo::isHdr() const
{
    // smpte2084 is PQ and arib-std-b67 is HLG; any other transfer, or none, is not HDR.
    return colorTransfer == QLatin1String("smpte2084") || colorTransfer == QLatin1String("arib-std-b67");
}

bool MediaInfo::isAnamorphic() const
{
    // A missing ratio (0:0) or an equal one such as 1:1 counts as square pixels.
    return sarNum > 0 && sarDen > 0 && sarNum != sarDen;
}

qint64 MediaInfo::displayWidth() const
{
    if (width <= 0 || height <= 0)
        return 0;
    // Only quarter turns swap the axes; 180° leaves them as they are.
    const bool turned = rotation == 90 || rotation == 270;
    // The pixel aspect stretches or narrows the stored width: 720 wide at 16:15 shows as 768,
    // rounded to the nearest pixel.
    const double w = double(width) * (isAnamorphic() ? double(sarNum) / double(sarDen) : 1.0);
    // Turned a quarter, the shown width is the stored height: 1920×1080 rotated 90° shows 1080
    // wide.
    return turned ? height : qint64(std::llround(w));
}

qint64 MediaInfo::displayHeight() const
{
    if (width <= 0 || height <= 0)
        return 0;
    const bool turned = rotation == 90 || rotation == 270;
    const double w = double(width) * (isAnamorphic() ? double(sarNum) / double(sarDen) : 1.0);
    // Turned a quarter, the shown height is the aspect-corrected width: 1920×1080 at 90° shows
    // 1920 tall.
    return turned ? qint64(std::llround(w)) : height;
}

QString MediaInfo::resolution() const
{
    // Uses the stored dimensions, not the display ones, so neither rotation nor pixel aspect shows
    // here.
    if (width < 1)
        return QStringLiteral("—");
    return QString::number(width) + QChar(0x00D7) + QString::number(height);
}

QString MediaInfo::durationText() const
{
    // Written as !(duration > 0) so that NaN also gives the dash, along with zero and negatives.
    if (!(duration > 0))
        return QStringLiteral("—");
    // Beyond this no real source lasts; it keeps the conversion to an integer defined.
    const double rounded = std::round(std::min(duration, 9.0e15));
    // Whole seconds: 245.4 rounds to 245.
    const qint64 s = qint64(rounded);
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // Under an hour the minutes are not padded: 245 s gives "4:05", 7 s gives "0:07".
    if (s < 3600)
        return QString::number(s / 60) + QLatin1Char(':') + two(s % 60);
    // 3600 s gives "1:00:00"; hours are not padded and may run past two digits.
    return QString::number(s / 3600) + QLatin1Char(':') + two((s % 3600) / 60) + QLatin1Char(':') +
           two(s % 60);
}

QStringList MediaInfo::probeArguments(const QString &path)
{
    // "-v error" keeps ffprobe quiet except for errors, "-show_entries" limits the answer to the
    // fields fromJson and isPicture read, and "-of json" gives the form fromJson parses; the path
    // comes last as the input.
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-show_entries"),
            QStringLiteral(
                "format=duration:stream=index,codec_type,codec_name,codec_tag_string,width,height,"
                "channels,sample_rate,sample_aspect_ratio,field_order,color_transfer,color_primaries,"
                "color_space,pix_fmt,start_time,duration,nb_frames,avg_frame_rate:stream_disposition="
                "attached_pic,still_image,comment,visual_impaired,hearing_impaired:stream_tags=language,"
                "title,DURATION,timecode:stream_side_data=rotation"),
            QStringLiteral("-of"),
            QStringLiteral("json"),
            path};
}

MediaInfo MediaInfo::probe(const QString &path)
{
    // The name is encoded into the local file-name bytes that the native-path overload works with.
    return probe(QFile::encodeName(path));
}

namespace {

// ffprobe on `nativePath`: its answer when it gave one, otherwise why not (in Russian).
std::optional<MediaInfo> runProbe(const QByteArray &nativePath, int timeoutMs, Processes::Priority priority,
                                  const std::function<bool()> &cancelled, QString *why)
{
    // Without ffprobe nothing is run. `why` must point somewhere, since every failure writes to
    // it.
    const std::optional<QString> ffprobe = Tools::ffprobe();
    if (!ffprobe) {
        *why = QStringLiteral("ffprobe не найден");
        return std::nullopt;
    }
    // A relative path could begin with "-" and be read as an option; sources are absolute.
    QByteArray absolute = nativePath;
    // Only a path that does not start with '/' is made absolute, by way of its decoded name.
    if (!absolute.startsWith('/'))
        absolute = QFile::encodeName(QFileInfo(QFile::decodeName(nativePath)).absoluteFilePath());
    const Files::ArgumentPath argument(absolute);
    const QStringList arguments = MediaInfo::probeArguments(argument.text());
    qCInfo(probeLog).noquote().nospace() << "probe " << QFile::decodeName(absolute) << ": " << *ffprobe << ' '
                                         << arguments.join(QLatin1Char(' '));
    const ProcessResult result =
        Processes::run(*ffprobe, arguments, std::chrono::milliseconds(timeoutMs), priority, cancelled);
    // Every failure to get an answer ends here with no value. The three cases (not started, killed
    // at the time bound, abandoned by a stop or by quitting) are told apart in that order.
    if (!result.started || result.timedOut || result.abandoned) {
        // Logged in English and reported in Russian; the reported bound is in whole seconds by
        // integer division, so 20000 ms becomes 20 and 600000 ms becomes 600.
        qCInfo(probeLog).noquote().nospace()
            << "probe " << QFile::decodeName(absolute) << ": no answer: "
            << (!result.started   ? QStringLiteral("ffprobe did not start: ") + result.errorText
                : result.timedOut ? QStringLiteral("no answer within %1 ms, killed").arg(timeoutMs)
                                  : QStringLiteral("stopped, or the program is quitting"));
        *why = !result.started   ? QStringLiteral("ffprobe не запустился: ") + result.errorText
               : result.timedOut ? QStringLiteral("ffprobe не ответил за %1 с").arg(timeoutMs / 1000)
                                 : QStringLiteral("проверка прервана");
        return std::nullopt;
    }
    QJsonParseError error{};
    // The output is parsed here as well as in fromJson. fromJson silently turns a non-object
    // answer into an empty record, whereas here it must be reported as no answer.
    const QJsonDocument document = QJsonDocument::fromJson(result.standardOutput, &error);
    // A JSON object counts as an answer whatever the exit status; only output that is not a JSON
    // object fails, and its status goes into `why`.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCInfo(probeLog).noquote().nospace() << "probe " << QFile::decodeName(absolute)
                                             << ": ffprobe exited with status " << result.exitCode
                                             << " without an answer";
        *why = QStringLiteral("ffprobe завершился без ответа (код %1)").arg(result.exitCode);
        return std::nullopt;
    }
    const MediaInfo info = MediaInfo::fromJson(result.standardOutput);
    // One "id:language" entry per track for the log, with "-" for no language: "0:eng, 1:-".
    QStringList tracks;
    for (const AudioTrack &t : info.tracks)
        tracks.append(
            QStringLiteral("%1:%2").arg(t.id).arg(t.language.isEmpty() ? QStringLiteral("-") : t.language));
    qCInfo(probeLog).noquote().nospace()
        << "probe " << QFile::decodeName(absolute) << ": ffprobe exited with status " << result.exitCode
        << "; duration " << info.duration << " s, video "
        << (info.videoCodec.isEmpty() ? QStringLiteral("none") : info.videoCodec) << ' ' << info.width << 'x'
        << info.height << ", audio tracks [" << tracks.join(QStringLiteral(", ")) << ']';
    return info;
}

} // namespace

MediaInfo MediaInfo::probe(const QByteArray &nativePath)
{
    QString why;
    // The background probe passes a local reason it never reads and no cancel check; any failure
    // becomes the empty record.
    return runProbe(nativePath, probeTimeoutMs, Processes::Priority::Background, {}, &why).value_or(MediaInfo());
}

std::optional<MediaInfo> MediaInfo::probeForRun(const QByteArray &nativePath,
                                                const std::function<bool()> &cancelled, QString *why)
{
    // Same run with the longer bound, Normal priority and the caller's cancel check; here a
    // failure stays visible as no value.
    return runProbe(nativePath, runProbeTimeoutMs, Processes::Priority::Normal, cancelled, why);
}

MediaInfo MediaInfo::fromJson(const QByteArray &json)
{
    MediaInfo info;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Unparsable or non-object input returns the default record, every field at its empty value.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return info;
    const QJsonObject root = document.object();

    const QJsonValue format = root.value(QLatin1String("format"));
    if (format.isObject()) {
        const QJsonValue duration = format.toObject().value(QLatin1String("duration"));
        // The container duration is read only as a string; a JSON number, null or an unparsable
        // string leaves 0.
        if (duration.isString()) {
            if (const auto seconds = Numbers::parseDouble(QStringView(duration.toString())))
                info.duration = *seconds;
        }
    }

    const QJsonValue streams = root.value(QLatin1String("streams"));
    // Only an array made entirely of objects is read; anything else counts as no streams.
    const QJsonArray list = streams.toArray();
    // A streams value that is not an array, or that holds any non-object, drops every stream at
    // once; the duration read above is still returned.
    if (!streams.isArray() ||
        !std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isObject(); }))
        return info;
    // Separate counters: audio tracks are numbered among audio streams only, video ordinals among
    // video streams only.
    qint64 audioCount = 0;
    qint64 videoCount = 0;
    std::optional<VideoCandidate> main;
    for (const QJsonValue &entry : list) {
        const QJsonObject stream = entry.toObject();
        const QString type = text(stream.value(QLatin1String("codec_type")));
        const QJsonValue tagsValue = stream.value(QLatin1String("tags"));
        const QJsonObject tags = tagsValue.isObject() ? tagsValue.toObject() : QJsonObject();
        // A timecode tag on a stream of any type marks the whole source.
        if (tags.value(QLatin1String("timecode")).isString())
            info.hasTimecode = true;
        if (type == QLatin1String("video")) {
            // Counted before the picture test, so the ordinal also counts covers and stills and
            // matches the stream's position among all video streams.
            const qint64 ordinal = videoCount++;
            // The first picture with a width wins; one without a width gives way to a later one.
            if (isPicture(stream))
                continue;
            // The first motion stream is kept unless it has no width, in which case the next one
            // replaces it. Widths 0, 1920, 1280 pick the 1920 stream; when every width is 0, the
            // last stream is kept.
            if (!main || wholeNumber(main->stream.value(QLatin1String("width"))).value_or(0) == 0)
                main = VideoCandidate{stream, ordinal};
        } else if (type == QLatin1String("audio")) {
            AudioTrack track;
            // Numbered among audio streams from 0, separately from ffprobe's overall index, which
            // is kept in streamIndex.
            track.id = audioCount++;
            track.language = text(tags.value(QLatin1String("language")));
            track.title = text(tags.value(QLatin1String("title")));
            // Defaults when a field is missing: 2 channels, index -1 and sample rate 0; the rate
            // is cut to whole hertz.
            track.channels = wholeNumber(stream.value(QLatin1String("channels"))).value_or(2);
            track.streamIndex = wholeNumber(stream.value(QLatin1String("index"))).value_or(-1);
            track.sampleRate = qint64(numberText(stream.value(QLatin1String("sample_rate"))).value_or(0));
            track.startTime = numberText(stream.value(QLatin1String("start_time")));
            const QJsonObject disposition = stream.value(QLatin1String("disposition")).toObject();
            // Any one of these three flags set to 1 marks the track as secondary.
            for (const char *flag : {"comment", "visual_impaired", "hearing_impaired"}) {
                if (wholeNumber(disposition.value(QLatin1String(flag))).value_or(0) == 1)
                    track.secondary = true;
            }
            track.duration = streamSeconds(stream);
            info.tracks.append(track);
        } else if (type == QLatin1String("data")) {
            info.hasDataStreams = true;
            // A data stream tagged "tmcd" counts as a timecode track.
            if (text(stream.value(QLatin1String("codec_tag_string"))) == QLatin1String("tmcd"))
                info.hasTimecode = true;
        }
    }
    // Without a motion stream every picture field keeps its empty value (width 0, videoStream -1,
    // videoOrdinal -1).
    if (main) {
        const QJsonObject &stream = main->stream;
        info.width = wholeNumber(stream.value(QLatin1String("width"))).value_or(0);
        info.height = wholeNumber(stream.value(QLatin1String("height"))).value_or(0);
        info.videoCodec = text(stream.value(QLatin1String("codec_name")));
        info.videoStream = wholeNumber(stream.value(QLatin1String("index"))).value_or(-1);
        info.videoOrdinal = main->ordinal;
        info.videoDuration = streamSeconds(stream);
        const QString sar = text(stream.value(QLatin1String("sample_aspect_ratio")));
        const qsizetype colon = sar.indexOf(QLatin1Char(':'));
        // colon > 0 needs a numerator before the separator. "16:15" gives 16 and 15, while "0:1",
        // "N/A" or an unparsable part leave 0:0.
        if (colon > 0) {
            bool numOk = false, denOk = false;
            const qint64 num = sar.first(colon).toLongLong(&numOk);
            const qint64 den = sar.sliced(colon + 1).toLongLong(&denOk);
            if (numOk && denOk && num > 0 && den > 0) {
                info.sarNum = num;
                info.sarDen = den;
            }
        }
        // Only the first side-data entry with a finite numeric rotation counts.
        for (const QJsonValue &side : stream.value(QLatin1String("side_data_list")).toArray()) {
            const QJsonValue rotation = side.toObject().value(QLatin1String("rotation"));
            if (rotation.isDouble() && std::isfinite(rotation.toDouble())) {
                const qint64 degrees = qint64(std::llround(rotation.toDouble()));
                // Normalised into 0–359: -90 becomes 270 and 450 becomes 90.
                info.rotation = int(((degrees % 360) + 360) % 360);
                break;
            }
        }
        info.fieldOrder = text(stream.value(QLatin1String("field_order")));
        info.colorTransfer = text(stream.value(QLatin1String("color_transfer")));
        info.colorSpace = text(stream.value(QLatin1String("color_space")));
        // A missing pix_fmt reads as empty, which bitDepthOf turns into 0.
        info.bitDepth = bitDepthOf(text(stream.value(QLatin1String("pix_fmt"))));
        info.videoStart = numberText(stream.value(QLatin1String("start_time")));
        // "0/0" or a missing rate leaves 0.
        info.frameRate =
            ratio(text(stream.value(QLatin1String("avg_frame_rate"))), QLatin1Char('/')).value_or(0);
    }
    return info;
}
