#pragma once

#include <QString>

#include <optional>

// ffmpeg's error lines that tell that a conversion could not read its source or write its output,
// whatever its exit status: ffmpeg 5.1 exits 0 after "Error writing trailer of …: No space left on
// device", and after a source that ends early or cannot be read half way.
namespace FfmpegErrors {

enum class Cause {
    NoSpace,     // the output's volume is full (or the user's quota)
    SizeLimit,   // the output passed the largest file the volume or the process may write
    WriteFailed, // the output could not be written or finished (its index, its last data)
    ReadFailed,  // the source could not be read
    SourceEnds,  // the source ends before its announced end (a download cut short): judged by
                 // the output's duration, this alone fails nothing
};

struct Finding
{
    Cause cause;
    QString line; // the line as ffmpeg printed it
};

// The cause named by one error line, or none. `output` is the file ffmpeg writes (its path as
// ffmpeg was given it): a read/write error that names it is a write failure, any other one a
// read failure.
std::optional<Finding> find(const QString &line, const QString &output);

// True when a finding fails the conversion by itself (every cause but SourceEnds).
bool fails(Cause cause);

} // namespace FfmpegErrors
