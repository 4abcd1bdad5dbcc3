#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "trackchoice.h"

// The program's command line: `--help`, `--version` and `--list-presets`, which are answered
// without a display and without starting the window; `--batch` and its options, which convert
// without a window (see BatchMode); and the files, folders and file:// URLs to add to the list.
// Options are known by their ASCII names; every other argument keeps its bytes, so that a file
// name that is not valid UTF-8 still reaches the file system as it was given.
namespace CommandLine {

enum class Action {
    Run,         // open the window (or hand the items to the one that is open)
    Batch,       // convert the items without a window, with `batch`
    Help,        // print `text` on standard output, exit 0
    Version,     // print `text` on standard output, exit 0
    ListPresets, // print `text` on standard output, exit 0
    Error,       // print `text` (one line) on standard error, exit `usageError`
};

inline constexpr int usageError = 2;
// The most jobs side by side `--jobs` takes.
inline constexpr int maxJobs = 64;

// The choices of a batch on the command line; what is not given is the catalogue's default
// preset, the first audio track and a folder beside each source, as in a fresh window.
struct BatchOptions
{
    QString presetId;      // a catalogue id
    TrackChoice track = TrackChoice::First;
    QByteArray outputPath; // as given (not checked here); empty: beside each source
    int jobs = 1;          // jobs side by side; 0: chosen from the cores and the preset
    bool json = false;     // one JSON object per event on standard output
};

struct Parsed
{
    Action action = Action::Run;
    QList<QByteArray> items; // the arguments that are not options, as given
    QString text;            // what Help, Version, ListPresets and Error print
    BatchOptions batch;      // for Batch
};

// `arguments` without the program name.
Parsed parse(const QList<QByteArray> &arguments);
Parsed parse(int argc, char **argv);

// Prints what a Help, Version or Error answer prints and gives its exit status.
int answer(const Parsed &parsed);

QString helpText();
QString versionText();
// One line per preset of the catalogue, in its order: id, name and its technical line.
QString presetListText();

} // namespace CommandLine
