#include "ffmpegerrors.h"

namespace FfmpegErrors {

namespace {

// Which side an error number's text speaks of is told by the file the line names.
enum class Side { Output, Source, Named };

struct Pattern
{
    const char *text; // contained in the line (case-insensitive)
    Cause cause;      // for Side::Named: the cause when the line names the output
    Side side;
};

// In order: the first pattern a line contains decides ("Error writing trailer of x.mp4: No space
// left on device" is the full volume, not a generic write failure).
constexpr Pattern patterns[] = {
    {"No space left on device", Cause::NoSpace, Side::Output},
    {"Disk quota exceeded", Cause::NoSpace, Side::Output},
    {"File too large", Cause::SizeLimit, Side::Output},
    {"Error writing trailer", Cause::WriteFailed, Side::Output},
    {"Error closing file", Cause::WriteFailed, Side::Output},
    {"av_interleaved_write_frame()", Cause::WriteFailed, Side::Output},
    {"Error submitting a packet to the muxer", Cause::WriteFailed, Side::Output},
    {"Input/output error", Cause::WriteFailed, Side::Named},
    {"I/O error", Cause::WriteFailed, Side::Named},
    {"Read error", Cause::ReadFailed, Side::Source},
    {"Error during demuxing", Cause::ReadFailed, Side::Source},
    {"partial file", Cause::SourceEnds, Side::Source},
    {"File ended prematurely", Cause::SourceEnds, Side::Source},
    {"premature end", Cause::SourceEnds, Side::Source},
    {"Truncating packet", Cause::SourceEnds, Side::Source},
};

} // namespace

std::optional<Finding> find(const QString &line, const QString &output)
{
    for (const Pattern &p : patterns) {
        if (!line.contains(QLatin1String(p.text), Qt::CaseInsensitive))
            continue;
        Cause cause = p.cause;
        if (p.side == Side::Named && (output.isEmpty() || !line.contains(output)))
            cause = Cause::ReadFailed;
        return Finding{cause, line};
    }
    return std::nullopt;
}

bool fails(Cause cause)
{
    return cause != Cause::SourceEnds;
}

} // namespace FfmpegErrors
