#pragma once

#include "frame.h"

#include <QString>

// The video encoder and its options. Rates are in kbit/s; 0 (or empty) leaves an option out.
// Strings the presets leave out start empty ({}: their designated initializers need not name them).
struct VideoFormat
{
    QString codec;   // ffmpeg encoder: "libx264", "mpeg4", "mpeg2video"
    QString tag{};     // the codec tag written into the container ("XVID"), or empty
    QString profile{}; // "baseline"; empty: the encoder's own choice
    QString level{};   // "3.0", "5"; empty: the encoder's own choice
    QString speed{};   // the encoder's speed preset ("medium"), or empty
    int crf = 0;     // constant quality (x264)
    int qscale = 0;  // fixed quantiser (MPEG-4 Part 2)
    int bitrate = 0; // average rate
    int maxrate = 0; // rate cap, with its buffer
    int bufsize = 0;
    int frameRate = 0;       // fixed frames per second; 0 keeps the source's rate
    int keyframeSeconds = 0; // a keyframe at least this often (with a fixed rate)
    Frame frame;
};
