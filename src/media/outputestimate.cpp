#include "outputestimate.h"

#include <cmath>

namespace OutputEstimate {

namespace {

// Container overhead: MP4 and MPEG program streams stay under 3 % at these rates (packet
// headers, padding of 2048-byte packs, the index), plus a fixed part for headers.
constexpr double overhead = 1.05;
constexpr qint64 fixedBytes = 1024 * 1024;

} // namespace

std::optional<qint64> maxOutputBytes(const Preset &preset, double seconds, bool withAudio)
{
    if (seconds <= 0)
        return std::nullopt;
    qint64 kbits = 0;
    if (preset.hasVideo) {
        // A cap on the rate bounds the size; a target rate without a cap (ABR) holds on average.
        const int video = preset.video.maxrate > 0 ? preset.video.maxrate : preset.video.bitrate;
        if (video <= 0)
            return std::nullopt;
        kbits += video;
    }
    if (withAudio || !preset.hasVideo) {
        if (preset.audio.bitrate <= 0)
            return std::nullopt;
        kbits += preset.audio.bitrate;
    }
    return qint64(std::ceil(double(kbits) * 1000 * seconds / 8 * overhead)) + fixedBytes;
}

} // namespace OutputEstimate
