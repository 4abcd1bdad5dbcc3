#pragma once

#include "mediainfo.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The read-back of a finished output before it takes its name: a file is complete only when its
// container's index is in place, it holds the streams the conversion made, and it lasts as long as
// the source (ffmpeg exits 0 after a full volume or a source that ends early).
namespace OutputCheck {

enum class Index {
    Present,
    Missing,    // the container's index or its last part was never written
    NotChecked, // a container without an index of its own (MP3) or not known here
};

// What the container's own structure says, from its top-level layout alone (a few reads however
// large the file): MP4/M4A/MOV — boxes that tile the whole file, one of them "moov"; AVI — RIFF
// chunks that tile the whole file, the first with its "idx1" unless OpenDML chunks follow; MPEG
// program streams made for DVD ("vob") — whole 2048-byte packs.
Index index(const QByteArray &path, const QString &ext);

// What an MP4/M4A/MOV file holds, read from its "moov" box alone (a few small reads however large
// the file), in the terms `verdict` asks of ffprobe's answer: the movie header's duration, a
// picture for the first track whose handler is "vide" (its sample format and its size), a sound
// for each "soun" track. None for other containers, a layout it cannot follow, a fragmented file
// (its durations live in the fragments) or a file without a duration: then ffprobe reads it.
std::optional<MediaInfo> containerFacts(const QByteArray &path, const QString &ext);

// How much shorter than the source an output may be: the kept streams end within a frame of the
// source's end (40 ms at 25 fps, 1 s for a 1-fps slide show) and the audio encoders' priming and
// padding move the end by 20-50 ms; the container's figures are rounded. A source cut short or
// unreadable half way loses far more.
inline constexpr double durationToleranceSeconds = 1.0;

struct Expectation
{
    bool video = false;       // a picture stream was asked for
    bool audio = false;       // a sound stream was asked for
    double sourceSeconds = 0; // the source's probed duration; 0 when unknown (see verdict)
};

// What a conversion of `source` should give: the picture when `video`, the sound `audioStream`
// when there is one, lasting as long as those kept streams last in the source.
Expectation expectation(const MediaInfo &source, bool video, std::optional<qint64> audioStream);

// Why `output` (as ffprobe read it back) is not a complete conversion, in Russian; empty when it
// is one. An output longer than the source is no fault (some containers under-report). Where the
// source's length is unknown, nothing can be compared: the output must then have a length of its
// own, or it fails (unknownLengthText).
QString verdict(const MediaInfo &output, Index index, const Expectation &expected);
QString unknownLengthText();

// "источник обрывается на 0:29 из 1:00 — файл недокачан или повреждён"
QString sourceEndsText(double outputSeconds, double sourceSeconds);

} // namespace OutputCheck
