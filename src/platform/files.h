#pragma once

#include <QString>
#include <QByteArray>
#include <QList>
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

// Native (byte) paths. File names on Linux are bytes; Qt's QString path cannot hold a name that
// is not valid UTF-8, so the places that must keep such names intact carry the bytes.
namespace Files {

// Every file below `folder` (native path), recursively, as native paths, in no particular
// order. Hidden files and folders (names beginning with ".") are left out with everything
// inside them; linked folders are not entered; unreadable folders contribute nothing.
QList<QByteArray> enumerateNative(const QByteArray &folder);

// Native-path forms of createDirectories and identity.
bool createDirectories(const QByteArray &native, QString *errorText = nullptr);
QByteArray identity(const QByteArray &native);

// True when `native` converts to a QString and back unchanged.
bool isRepresentable(const QByteArray &native);

// A path to hand to a child program as one argument. For a path Qt can represent this is the
// path itself; otherwise a symbolic link with a plain name, in a private temporary folder, that
// points at the file, and which is removed when the object goes away.
class ArgumentPath
{
public:
    explicit ArgumentPath(const QByteArray &native);
    ~ArgumentPath();
    ArgumentPath(const ArgumentPath &) = delete;
    ArgumentPath &operator=(const ArgumentPath &) = delete;

    QString text() const { return m_text; }

private:
    QString m_text;
    QByteArray m_link;
    QByteArray m_folder;
};

} // namespace Files
