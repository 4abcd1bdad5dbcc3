#pragma once

#include "mediainfo.h"

#include <QByteArray>
#include <QHash>

#include <optional>

// How long the streams of a source really last, from their packets: the sum of the packets'
// durations, which a timestamp jump does not lengthen. An MPEG transport or program stream (TV
// and IPTV recordings, joined HLS pieces) states its length as the span from its first to its
// last timestamp: a recording whose clock jumps an hour "lasts" an hour and ten seconds for twenty
// seconds of picture. Reading every packet header costs a pass over the file, so only those
// containers are read so.
namespace StreamLengths {

// True for a source whose stated lengths are timestamp spans (MPEG-TS, MPEG-PS).
bool needed(const MediaInfo &info);

// Seconds of each stream (by ffprobe's stream index), summed over its packets; none when ffprobe
// gave no answer. Blocks the calling thread (bounded).
std::optional<QHash<qint64, double>> read(const QByteArray &nativePath);

// The packet sums of `ffprobe -show_entries packet=stream_index,duration_time -of csv=p=0`.
QHash<qint64, double> fromCsv(const QByteArray &csv);

// `info` with the lengths of its main picture and sound tracks taken from `seconds`, each from
// the start of the file's timeline, and the whole no longer than its longest stream.
MediaInfo applied(MediaInfo info, const QHash<qint64, double> &seconds);

inline constexpr int timeoutMs = 120000;

} // namespace StreamLengths
