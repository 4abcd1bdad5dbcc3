#pragma once

#include "errortail.h"
#include "ffmpegerrors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What ffmpeg writes on its error output while it converts, line by line: its progress report
// ("key=value"; of it only out_time_ms and speed are read) and its error text (every other line).
// The newest error lines are kept for the failure message, and every line that names a read or
// write failure, since ffmpeg may exit 0 after one and go on printing.
class FfmpegReport
{
public:
    FfmpegReport() = default;
    // `durationSeconds` turns the report's time into progress (none while it is 0); `output` is
    // the file ffmpeg writes, as it was given it.
    FfmpegReport(double durationSeconds, QString output);

    // What one line changed of what the window shows.
    struct Update
    {
        std::optional<double> progress; // 0 to 1
        std::optional<QString> speed;   // "1.87x", "N/A"
    };
    Update add(const QByteArray &line);

    // The newest error lines, oldest first.
    QStringList errorLines() const { return m_tail.lines(); }

    // The user's names for the files ffmpeg was given.
    struct Names
    {
        QString source;          // the source's path
        QString sourceArgument;  // the path ffmpeg was given for it (a link for a name Qt cannot represent)
        QString sourceName;      // its file name
        QString destination;     // the output's path (ffmpeg writes a hidden file beside it)
        QString destinationName; // its file name
    };
    struct Failure
    {
        QString message;        // in the user's words; empty when nothing failed
        bool sizeLimit = false; // the largest file the volume or the process may write was passed
    };
    // After ffmpeg exited with `exitCode`, or was ended by that signal when `crashed`. The error
    // lines as the user is shown them go to `shownLines`.
    Failure afterFailedExit(int exitCode, bool crashed, const Names &names, QStringList *shownLines) const;
    // After ffmpeg exited 0, which alone proves nothing: the first line seen that fails the
    // conversion by itself (a full volume, a source that could not be read).
    Failure afterCleanExit(const Names &names) const;
    // Every line that led to the verdict, oldest first, as the user is shown them: the read and
    // write failures that scrolled out of the newest lines, then the newest lines.
    QStringList shownLines(const Names &names) const;

private:
    double m_duration = 0;
    QString m_output;
    ErrorTail m_tail;
    QStringList m_ioFindings; // lines that name a read or write failure, oldest first
};
