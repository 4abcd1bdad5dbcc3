#pragma once

#include <QString>

// The audio encoder and its options.
struct AudioFormat
{
    QString codec;   // ffmpeg encoder: "aac", "libmp3lame", "mp2"
    QString profile{}; // "aac_low", or empty
    int channels = 2;
    int bitrate = 0;    // kbit/s
    int sampleRate = 0; // Hz; 0 keeps the source's rate
};
