#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Everything the program says or looks for that depends on the system it runs on, in one place:
// how the file manager and the terminal are called, how ffmpeg is installed, where the external
// tools are looked for. Another system is served by another table here; nothing outside needs to
// change.
namespace PlatformTexts {

// The file manager, as the reveal button and a notice's action name it.
inline const QString revealTitle = QStringLiteral("Показать в папке");
// Revealing an output failed: neither the file manager nor the folder could be opened.
inline const QString revealFailed = QStringLiteral("Не удалось открыть папку: файловый менеджер не ответил");
// The program that opens a folder when no file manager answers on the bus.
inline const QString folderOpener = QStringLiteral("xdg-open");
// Why opening the folder failed: `program` could not be started (`started` false), or it exited
// with `exitCode` (xdg-open: 3 when nothing on the system opens folders).
QString folderOpenFailed(const QString &program, bool started, int exitCode);

// The missing-ffmpeg notice's explanation; the install command follows it.
inline const QString installExplanation =
    QStringLiteral("Приложение использует ffmpeg для конвертации.\nУстановите его одной командой в терминале:");
// The command shown when the system's package manager is not known.
inline const QString fallbackInstallCommand = QStringLiteral("brew install ffmpeg");

// The files that describe the running system, the first readable one counts.
QStringList osReleaseFiles();

// The command that installs ffmpeg on a system described by the text of an os-release file
// (`ID`, then each word of `ID_LIKE`): the system's own package manager for the Debian, Fedora,
// Arch and openSUSE families, else the fallback command.
QString installCommandFor(const QByteArray &osRelease);
// The same from the first of `paths` that can be read; the fallback command when none can.
QString installCommandFromFiles(const QStringList &paths);
// The same for the running system.
QString installCommand();

// The fixed folders searched for ffmpeg and ffprobe, in order, before the login shell is asked.
QStringList toolFolders();

} // namespace PlatformTexts
