/*
 * Corrects the lengths ffprobe states for MPEG transport and program streams by summing each
 * stream's packet durations. The caller checks `needed` against the probed format, then `read`
 * runs ffprobe over every packet and passes its CSV to `fromCsv`, and `applied` writes the
 * per-stream sums into a copy of the MediaInfo.
 */
#include "streamlengths.h"

#include "argumentpath.h"
#include "numbers.h"
#include "process.h"
#include "tools.h"

#include <QList>

#include <algorithm>

namespace StreamLengths {

bool needed(const MediaInfo &info)
{
    // The format name is a comma-separated list, and each entry is matched whole.
    const QStringList names = info.formatName.split(QLatin1Char(','));
    return names.contains(QLatin1String("mpegts")) || names.contains(QLatin1String("mpeg")) ||
           names.contains(QLatin1String("mpegtsraw")) || names.contains(QLatin1String("vob"));
}

QHash<qint64, double> fromCsv(const QByteArray &csv)
{
    QHash<qint64, double> seconds;
    for (const QByteArray &line : csv.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() < 2)
            continue;
        bool indexOk = false;
        const qint64 index = f.at(0).toLongLong(&indexOk);
        const std::optional<double> d = Numbers::parseDouble(QString::fromLatin1(f.at(1)));
        // A packet with no parsable index or duration, or one of zero, negative or 60 seconds or
        // more, is skipped. For example, "1,0.04" twice gives stream 1 a total of 0.08.
        if (indexOk && d && *d > 0 && *d < 60)
            seconds[index] += *d;
    }
    return seconds;
}

std::optional<QHash<qint64, double>> read(const QByteArray &nativePath)
{
    const std::optional<QString> ffprobe = Tools::ffprobe();
    if (!ffprobe)
        return std::nullopt;
    const Files::ArgumentPath argument(nativePath);
    const ProcessResult result = Processes::run(
        *ffprobe,
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("packet=stream_index,duration_time"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
         argument.text()},
        std::chrono::milliseconds(timeoutMs), Processes::Priority::Normal);
    // Any failure, timeout or nonzero exit gives no value, so the stated lengths stay.
    if (!result.started || result.timedOut || result.abandoned || result.exitCode != 0)
        return std::nullopt;
    return fromCsv(result.standardOutput);
}

MediaInfo applied(MediaInfo info, const QHash<qint64, double> &seconds)
{
    double longest = 0;
    if (info.videoStream >= 0 && seconds.contains(info.videoStream)) {
        info.videoDuration = seconds.value(info.videoStream);
        // The sum counts from zero, so the stream's start is reset to match.
        info.videoStart = 0;
        longest = std::max(longest, *info.videoDuration);
    }
    for (AudioTrack &track : info.tracks) {
        if (track.streamIndex >= 0 && seconds.contains(track.streamIndex)) {
            track.duration = seconds.value(track.streamIndex);
            track.startTime = 0;
            longest = std::max(longest, *track.duration);
        }
    }
    // The whole length is only shortened to the longest stream, or set when unknown. For example,
    // a stated 3610 s with streams of 20 and 19.5 gives 20.
    if (longest > 0 && (info.duration <= 0 || info.duration > longest))
        info.duration = longest;
    return info;
}

} // namespace StreamLengths
