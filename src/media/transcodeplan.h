#pragma once

#include "mediainfo.h"
#include "preset.h"
#include "trackchoice.h"

#include <QStringList>

#include <optional>

// The ffmpeg command line for one conversion: the preset's options around the input, the streams
// chosen and the output, adapted to what the probe found in the source. A source with square
// pixels, progressive SDR frames, a landscape picture at least as wide as the preset's box (as
// wide as 16:9 or wider), the preset's frame rate (or none known), stereo (or mono) sound at 48 kHz
// or less starting with the picture and no timecode gets the preset's options unchanged.
namespace TranscodePlan {

// What about the source makes its command line differ from the plain one.
enum class Trait {
    PictureNotFirst, // the main picture is not the first video stream (cover art, picture track)
    Interlaced,      // frames are deinterlaced (by their field order; standard DV bottom field first)
    Anamorphic,      // pixels are made square before fitting
    Upright,         // a taller-than-wide picture is fitted inside the preset's square box
    Narrow,          // a picture narrower than the box (4:3) is fitted by the box's height
    SmallerThanBox,  // a picture already inside the box keeps its size
    FrameRate,       // a rate other than the preset's is converted by a filter, not by "-r"
    Hdr,             // PQ or HLG tone-mapped to SDR BT.709
    LateAudio,       // silence is put before sound that starts after the picture
    HighSampleRate,  // sound above 48 kHz is brought to 48 kHz
    Downmix,         // more channels than the preset keeps: one downmix, peaks limited below full scale
    Timecode,        // no timecode track is written into an MP4
};

// What the source gives a preset: the sound kept, or what it lacks for the preset.
struct Streams
{
    enum class Lack { Nothing, Video, Audio };
    Lack lack = Lack::Nothing;
    std::optional<qint64> audioStream; // the N of "0:a:N"; none: the picture alone
};
// Decided by what the probe found; a source it could not read at all is left to ffmpeg (the
// stream of `choice` is kept, and ffmpeg tells what is missing).
Streams streams(const Preset &preset, const MediaInfo &info, TrackChoice choice);

// The traits that change the command line of `preset` for this source (empty for a plain source).
QList<Trait> traits(const Preset &preset, const MediaInfo &info, std::optional<qint64> audioStream);

// The whole argument list. `audioStream` is the N of "0:a:N" (from the track choice), or none when
// the source has no sound: then only the picture is converted.
QStringList arguments(const QString &source, const QString &output, const Preset &preset,
                      const MediaInfo &info, std::optional<qint64> audioStream);

// The video filter of `preset` for this source (the preset's own "-vf" value for a plain source).
QString videoFilter(const Preset &preset, const MediaInfo &info);

// The filters that turn PQ or HLG frames into SDR BT.709, ending in 8-bit 4:2:0.
QString toneMapFilter(const MediaInfo &info);

// The sound filter of `preset` for the kept track (the preset's own "-af" for a plain source, often
// none): silence in front of late sound, the downmix and its limiter.
QString audioFilter(const Preset &preset, const MediaInfo &info, std::optional<qint64> audioStream);

// Sound that starts later than the picture by more than this many seconds is padded with silence.
inline constexpr double lateAudioThreshold = 0.01;

// Stereo made of more channels: ffmpeg's standard downmix (front left and right in full, the centre
// and the surrounds at -3 dB, no LFE), made in floating point, so no preset normalises it and every
// preset plays the film at the same level; then a look-ahead limiter at -1 dBFS (0.891) with its
// delay compensated, which leaves anything below the limit untouched.
QString downmixFilter();

} // namespace TranscodePlan
