#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The program's command line: `--help` and `--version`, which are answered without a display
// and without starting the window, and the files, folders and file:// URLs to add to the list.
// Options are known by their ASCII names; every other argument keeps its bytes, so that a file
// name that is not valid UTF-8 still reaches the file system as it was given.
namespace CommandLine {

enum class Action {
    Run,     // open the window (or hand the items to the one that is open)
    Help,    // print `text` on standard output, exit 0
    Version, // print `text` on standard output, exit 0
    Error,   // print `text` (one line) on standard error, exit `usageError`
};

inline constexpr int usageError = 2;

struct Parsed
{
    Action action = Action::Run;
    QList<QByteArray> items; // the arguments that are not options, as given
    QString text;            // what Help, Version and Error print
};

// `arguments` without the program name.
Parsed parse(const QList<QByteArray> &arguments);
Parsed parse(int argc, char **argv);

// Prints what a Help, Version or Error answer prints and gives its exit status.
int answer(const Parsed &parsed);

QString helpText();
QString versionText();

} // namespace CommandLine
