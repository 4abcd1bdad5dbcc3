/*
 * Turns the error lines ffmpeg printed into one short Russian message for the user. When a known
 * phrase such as a full disk or a missing file appears, it is translated and attributed to the
 * source or destination. Otherwise the most recent line that is neither a trailer nor a repeat
 * notice is shown, with the hidden file's name replaced by the destination's. A decode failure on
 * an input stream takes precedence over everything except the known non-read causes, and
 * InputStreams::of supplies the stream indices used to tell audio from video.
 */
#include "failuremessage.h"

#include "mediainfo.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace FailureMessage {

namespace {

// Lines ffmpeg prints after the line that names the cause.
constexpr const char *genericBeginnings[] = {
    "Error initializing output stream",
    "To ignore this, add a trailing '?' to the map",
    "Conversion failed!",
    "Error while opening encoder for output stream",
    "Could not write header for output file",
    "Error opening output file",
    "Error opening input file",
    "Error while filtering",
    "Failed to inject frame into filter network",
    "Error reinitializing filters",
    "Error while processing the decoded data",
    "Nothing was written into output file",
    "Exiting normally, received signal",
    "Received > 3 system signals",
    "Error submitting a packet to the muxer",
    "Error sending frames to consumers",
    "Terminating thread with return code",
    "Task finished with error code",
    "Error marking filters as finished",
};

// Each cause gets its own message in translated.
enum class Cause { NoSpace, SizeLimit, ReadOnly, NoAccess, Missing, Unreadable, NoStream };

struct Known
{
    const char *phrase;
    Cause cause;
};

// Within one line the first phrase in this order wins. Lines are scanned from the newest, so a
// later line with a known cause beats an earlier one.
constexpr Known knownCauses[] = {
    {"No space left on device", Cause::NoSpace},
    {"Disk quota exceeded", Cause::NoSpace},
    {"File too large", Cause::SizeLimit},
    {"Read-only file system", Cause::ReadOnly},
    {"Permission denied", Cause::NoAccess},
    {"Operation not permitted", Cause::NoAccess},
    {"No such file or directory", Cause::Missing},
    {"Invalid data found when processing input", Cause::Unreadable},
    {"moov atom not found", Cause::Unreadable},
    {"matches no streams", Cause::NoStream},
};

// "[mp4 @ 0x55d0c085b240] Could not find tag…" → "Could not find tag…"
QString withoutContext(const QString &line)
{
    // The line is trimmed first, so a "[muxer @ 0xhex]" prefix is removed even when it is
    // indented.
    static const QRegularExpression context(QStringLiteral("^\\[[^\\]]* @ 0x[0-9a-fA-F]+\\]\\s*"));
    return line.trimmed().remove(context);
}

// "Error while decoding stream #0:1: …" → 1; -1 for any other line.
qint64 failedStream(const QString &line)
{
    // Only input 0 is matched, and the captured number is ffmpeg's overall stream index: "Error
    // while opening decoder for input stream #0:2 …" gives 2.
    static const QRegularExpression failure(
        QStringLiteral("^(?:Error while decoding stream|Error while opening decoder for input stream) "
                       "#0:(\\d+)"));
    const QRegularExpressionMatch match = failure.match(line);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

QString streamMessage(qint64 index, const InputStreams &streams, const QString &source)
{
    const QString name = QFileInfo(source).fileName();
    // These indices come from InputStreams::of, which uses the same overall numbering as the
    // captured index.
    if (streams.audio.contains(index))
        return QStringLiteral("звуковая дорожка не читается: ") + name;
    if (streams.video.contains(index))
        return QStringLiteral("видеодорожка не читается: ") + name;
    return QStringLiteral("дорожка не читается: ") + name;
}

bool mentionsPath(const QString &line, const QString &path)
{
    return !path.isEmpty() && line.contains(path);
}

bool mentionsName(const QString &line, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return !name.isEmpty() && line.contains(name);
}

QString translated(Cause cause, const QString &line, const QString &source, const QString &destination,
                   const QString &temporary)
{
    // The file the line speaks of; otherwise the one such a cause usually concerns.
    QString file;
    // Full paths are checked before bare names so a path is attributed precisely. A mention of the
    // hidden file counts as the destination, and with no mention, write-side causes name the
    // destination and the rest name the source.
    if (mentionsPath(line, temporary) || mentionsPath(line, destination))
        file = destination;
    else if (mentionsPath(line, source))
        file = source;
    else if (mentionsName(line, temporary) || mentionsName(line, destination))
        file = destination;
    else if (mentionsName(line, source))
        file = source;
    else
        file = (cause == Cause::NoSpace || cause == Cause::SizeLimit || cause == Cause::ReadOnly || cause == Cause::NoAccess) ? destination
                                                                                                 : source;
    const QString name = QFileInfo(file).fileName();

    switch (cause) {
    case Cause::NoSpace:
        return QStringLiteral("нет места на диске: ") + name;
    case Cause::SizeLimit:
        return QStringLiteral("файл больше, чем позволяет том: ") + name;
    case Cause::ReadOnly:
        return QStringLiteral("том только для чтения: ") + name;
    case Cause::NoAccess:
        return QStringLiteral("нет доступа: ") + name;
    case Cause::Missing:
        return QStringLiteral("файл не найден: ") + name;
    case Cause::Unreadable:
        return QStringLiteral("файл повреждён или не читается: ") + name;
    case Cause::NoStream: {
        // "Stream map '0:a:3' matches no streams."
        static const QRegularExpression kind(QStringLiteral("'[^']*:([aAvV])[^']*'"));
        const QRegularExpressionMatch match = kind.match(line);
        const QString letter = match.hasMatch() ? match.captured(1).toLower() : QString();
        if (letter == QLatin1String("a"))
            return QStringLiteral("нет звуковой дорожки: ") + name;
        if (letter == QLatin1String("v"))
            return QStringLiteral("нет видеодорожки: ") + name;
        return QStringLiteral("нет такой дорожки: ") + name;
    }
    }
    // Reached only for a value outside the enum, in which case the line itself is returned.
    return line;
}

// The line as the user sees it: the file being written is called by the destination's name.
QString shown(QString line, const QString &destination, const QString &temporary)
{
    // The full path is replaced before the bare name. Otherwise the path would keep its folder and
    // end with the destination's name.
    if (!temporary.isEmpty() && !destination.isEmpty()) {
        line.replace(temporary, destination);
        const QString temporaryName = QFileInfo(temporary).fileName();
        const QString destinationName = QFileInfo(destination).fileName();
        if (!temporaryName.isEmpty())
            line.replace(temporaryName, destinationName);
    }
    return line;
}

} // namespace

InputStreams InputStreams::of(const MediaInfo &info)
{
    InputStreams streams;
    // Streams with an unknown index (-1) are left out, so a failure on one of them gets the
    // generic message.
    if (info.videoStream >= 0)
        streams.video << info.videoStream;
    for (const AudioTrack &track : info.tracks) {
        if (track.streamIndex >= 0)
            streams.audio << track.streamIndex;
    }
    return streams;
}

bool isGeneric(const QString &line)
{
    // The context prefix is removed first, so "[mp4 @ 0x…] Conversion failed!" still counts as
    // generic.
    const QString text = withoutContext(line);
    for (const char *beginning : genericBeginnings) {
        if (text.startsWith(QLatin1String(beginning)))
            return true;
    }
    return false;
}

bool isBookkeeping(const QString &line)
{
    // This matches both "1 time" and "N times".
    static const QRegularExpression repeated(QStringLiteral("^Last message repeated \\d+ times?$"));
    return repeated.match(withoutContext(line)).hasMatch();
}

bool isStreamFailure(const QString &line)
{
    return failedStream(withoutContext(line)) >= 0;
}

QString fromErrorLines(const QStringList &lines, const QString &source, const QString &destination,
                       const QString &temporary, const InputStreams &streams)
{
    // A stream that could not be decoded is the cause of what follows it: the decoder's own
    // complaints ("[ac3 @ 0x…] invalid bitstream id"), the repeats, the trailers.
    qint64 failed = -1;
    // If several streams failed, the last one reported is kept.
    for (const QString &raw : lines) {
        if (const qint64 index = failedStream(withoutContext(raw)); index >= 0)
            failed = index;
    }
    if (failed >= 0) {
        // A full volume or a missing file outweighs the stream (their lines may come before it).
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            const QString line = withoutContext(lines.at(i));
            for (const Known &known : knownCauses) {
                if (known.cause != Cause::Unreadable && line.contains(QLatin1String(known.phrase)))
                    return translated(known.cause, line, source, destination, temporary);
            }
        }
        return streamMessage(failed, streams, source);
    }
    // The newest line is checked first: the first known phrase is translated, and otherwise the
    // first line that is not generic is shown as it is.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString line = withoutContext(lines.at(i));
        if (line.isEmpty() || isBookkeeping(line))
            continue;
        // A trailer may carry the cause itself ("Could not write header …: No space left on device").
        for (const Known &known : knownCauses) {
            if (line.contains(QLatin1String(known.phrase)))
                return translated(known.cause, line, source, destination, temporary);
        }
        if (!isGeneric(line))
            return shown(line, destination, temporary);
    }
    // Only trailers: the oldest says the most ("Error while filtering: …" before "Conversion failed!").
    for (const QString &raw : lines) {
        const QString line = withoutContext(raw);
        if (!line.isEmpty() && !isBookkeeping(line))
            return shown(line, destination, temporary);
    }
    // The result is empty when every line is empty or a repeat notice, and when there are no lines
    // at all.
    return {};
}

} // namespace FailureMessage
