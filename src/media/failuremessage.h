#pragma once

#include <QString>
#include <QStringList>

// The failure message of a conversion, made from ffmpeg's last error lines: the line that names
// the cause (not a generic trailer or hint), in Russian with the file's name for the common causes.
namespace FailureMessage {

// `lines` are ffmpeg's newest error lines, oldest first. `source` and `destination` are the
// user's files (paths or names); `temporary` is the file ffmpeg actually writes, shown to the user
// as the destination. Empty when `lines` is empty (the caller then reports the exit status).
QString fromErrorLines(const QStringList &lines, const QString &source, const QString &destination,
                       const QString &temporary = {});

// True for the lines ffmpeg prints after the cause: trailers ("Error initializing output stream
// 0:0 --", "Conversion failed!") and hints ("To ignore this, add a trailing '?' to the map.").
bool isGeneric(const QString &line);

} // namespace FailureMessage
