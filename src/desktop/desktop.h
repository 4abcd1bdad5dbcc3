#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// What the window asks of the desktop it runs on: the clipboard and the file manager.
namespace Desktop {

// Replaces the contents of the system clipboard with `text` as plain text. The result of the
// write is not reported.
void copyText(const QString &text);

// The file manager's D-Bus service that can show a file selected in its folder.
inline constexpr char fileManagerService[] = "org.freedesktop.FileManager1";
inline constexpr char fileManagerPath[] = "/org/freedesktop/FileManager1";
inline constexpr char fileManagerInterface[] = "org.freedesktop.FileManager1";

// Asks the desktop's file manager to open a window with the local file `file` selected
// (ShowItems on the session bus). When no file manager answers that call, or it answers with an
// error, the folder holding the file is opened instead (openFolder). Returns at once; the
// answer is awaited in the event loop. A URL that is not a local file does nothing. `failed`, when
// given, is called (later, on this thread) with the reason in the user's words when neither the
// file manager nor the folder could be opened.
void revealFile(const QUrl &file, std::function<void(const QString &)> failed = {});

// Opens `folder` with the desktop's folder opener (xdg-open): a failure to start it or an exit
// status other than 0 calls `failed` with the reason. An opener still running after a few seconds
// has opened the folder in the foreground (a file manager started by it): that counts as success,
// and it is left running.
void openFolder(const QString &folder, std::function<void(const QString &)> failed = {});

// The program openFolder runs (tests put a stand-in here); the platform's opener by default.
void setFolderOpener(const QString &program);

} // namespace Desktop
