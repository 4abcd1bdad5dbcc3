#pragma once

#include <QString>
#include <QStringList>

// File-system services. Paths are plain local paths.
namespace Files {

enum class Kind { Missing, File, Folder };

// What stands at `path` (links are followed).
Kind kind(const QString &path);

// True when `path` is a file (not a folder) that this process may execute.
bool isExecutableFile(const QString &path);

// Every file below `folder`, recursively, as absolute paths, in no particular order. Hidden files
// and hidden folders (with everything inside them) are left out; linked folders are not entered.
// A folder that cannot be read contributes nothing.
QStringList enumerateFiles(const QString &folder);

// Creates `path` with any missing parent folders; an existing folder is fine. On failure returns
// false and, when `errorText` is given, the platform's description of the error.
bool createDirectories(const QString &path, QString *errorText = nullptr);

// Size in bytes of the file at `path`; 0 when it cannot be read.
qint64 fileSize(const QString &path);

// Removes the file at `path`. Returns false when nothing was removed.
bool remove(const QString &path);

// The canonical form of `path` (links resolved, "." and ".." removed) for comparing file identity.
// For a path that does not exist yet, the canonical form of its folder joined with its name; the
// cleaned absolute path when even the folder does not exist.
QString identity(const QString &path);

} // namespace Files
