#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// What a file manager passes on the command line once the options are taken out (see
// CommandLine): local paths (absolute, or relative to the working folder) and file:// URLs, each
// naming a file or a folder to be added to the list as if it had been dropped. Anything else is
// left out with one line for standard error.
namespace DesktopArguments {

struct Result
{
    QList<QUrl> items;    // file URLs, in the order given
    QStringList warnings; // one line per argument left out
};

// `arguments` are the program's arguments without the program name, as the bytes it was given;
// `workingFolder` is the native path relative paths are taken from.
Result read(const QList<QByteArray> &arguments, const QByteArray &workingFolder);

// The same relative to the process's working folder.
Result read(const QList<QByteArray> &arguments);

} // namespace DesktopArguments
