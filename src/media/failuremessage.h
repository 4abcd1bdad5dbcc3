#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class MediaInfo;

// The failure message of a conversion, made from ffmpeg's last error lines: the line that names
// the cause (not a generic trailer or hint), in Russian with the file's name for the common causes.
namespace FailureMessage {

// What the source's streams are, by ffmpeg's index ("#0:1"): a stream that cannot be decoded is
// named by its kind.
struct InputStreams
{
    QList<qint64> video; // the main picture's index (one at most)
    QList<qint64> audio;
    static InputStreams of(const MediaInfo &info);
};

// `lines` are ffmpeg's newest error lines, oldest first. `source` and `destination` are the
// user's files (paths or names); `temporary` is the file ffmpeg actually writes, shown to the user
// as the destination. Empty when `lines` is empty (the caller then reports the exit status).
// Bookkeeping lines ("Last message repeated 12 times") are never the cause; a stream that could
// not be decoded is ("звуковая дорожка не читается: Film.mkv").
QString fromErrorLines(const QStringList &lines, const QString &source, const QString &destination,
                       const QString &temporary = {}, const InputStreams &streams = {});

// True for ffmpeg's own bookkeeping: "Last message repeated 5571 times".
bool isBookkeeping(const QString &line);

// True for the line that tells that a stream of the source could not be decoded ("Error while
// decoding stream #0:1: …", "Error while opening decoder for input stream #0:1 : …").
bool isStreamFailure(const QString &line);

// True for the lines ffmpeg prints after the cause: trailers ("Error initializing output stream
// 0:0 --", "Conversion failed!") and hints ("To ignore this, add a trailing '?' to the map.").
bool isGeneric(const QString &line);

} // namespace FailureMessage
