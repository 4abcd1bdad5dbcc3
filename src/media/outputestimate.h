#pragma once

#include "preset.h"

#include <optional>

// How large an output can grow, known before the first byte for the presets whose bit rates are
// capped or fixed (the video's rate cap, else its fixed rate; the audio's rate). The presets that
// encode to a quality (CRF, a fixed quantiser) give no estimate.
namespace OutputEstimate {

// The upper size in bytes of `seconds` of `preset`'s output, with `withAudio` false when no sound
// is kept; none without an estimate. Container overhead (packet headers, index) is included.
std::optional<qint64> maxOutputBytes(const Preset &preset, double seconds, bool withAudio = true);

} // namespace OutputEstimate
