#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include <sys/types.h>

// File-system services. Every path is a native path: the file name's bytes, as the kernel has
// them. A name on Linux need not be valid UTF-8, and QString cannot carry such a name intact, so
// the one file API works on bytes; QFile::encodeName turns a QString path into one. No function
// here throws: failures come back as values, with the platform's own description where the
// caller shows one.
namespace Files {

// Which file a name reaches: device and inode of what `stat` finds (links followed).
struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileId &, const FileId &) = default;
};
size_t qHash(const FileId &id, size_t seed = 0);

enum class Kind {
    Missing, // nothing answers to the name (or a link that leads nowhere)
    Regular, // a regular file
    Folder,
    Other, // a FIFO, a device, a socket
};

// What stands at `path`, links followed.
Kind kind(const QByteArray &path);

// The file that `path` reaches, links followed; none when nothing answers.
std::optional<FileId> identity(const QByteArray &path);

// What tells a file's content apart cheaply: its size, its modification time and which file it is.
// A file rewritten in place, or another file put under the name, stamps differently.
struct FileStamp
{
    qint64 size = 0;
    qint64 modifiedNs = 0;
    FileId id;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// The stamp of what `path` reaches, links followed; none when nothing answers.
std::optional<FileStamp> stamp(const QByteArray &path);

// True when something stands at `path` under exactly that name, a link that leads nowhere
// included. On a volume that folds case another spelling of an existing name answers too.
bool occupied(const QByteArray &path);

// True when `path` is a file (not a folder) that this process may execute.
bool isExecutableFile(const QByteArray &path);

// Every regular file below `folder`, recursively, in no particular order. Hidden files and
// folders (names beginning with ".") are left out with everything inside them; linked folders
// are not entered; unreadable folders contribute nothing.
QList<QByteArray> enumerateNative(const QByteArray &folder);

// Creates `path` with any missing parent folders; an existing folder is fine. On failure returns
// false and, when `errorText` is given, the platform's description of the error.
bool createDirectories(const QByteArray &path, QString *errorText = nullptr);

// Size in bytes of the file at `path`; 0 when it cannot be read or is not a regular file.
qint64 fileSize(const QByteArray &path);

// Removes the file at `path`. Returns false when nothing was removed.
bool remove(const QByteArray &path);

// The longest file name, in bytes, that the volume holding `folder` accepts.
qint64 maxNameLength(const QByteArray &folder);

// The platform's description of an error number, in Russian (the language of the whole
// interface) and decoded right whatever the encoding of the user's locale; in English where the
// system has no Russian catalogue.
QString errorText(int error);

// Flushes the file at `path` (its data and its size) to the disk: 0 on success, else errno.
int syncFile(const QByteArray &path);
// Flushes the folder at `path` (its entries: a name just given) to the disk: 0 or errno.
int syncFolder(const QByteArray &path);

// What the volume holding `path` can take.
struct VolumeInfo
{
    qint64 freeBytes = -1; // for an unprivileged writer; -1 when unknown
    bool isFat = false;    // FAT12/16/32 (a file may not pass 4 GiB - 1 byte there)
    bool readOnly = false; // mounted read-only
    QByteArray type;       // the mount table's type ("ext4", "vfat", "fuse.fusefat"); empty when unknown
};
VolumeInfo volumeInfo(const QByteArray &path);

// The largest file a FAT volume holds.
inline constexpr qint64 fatMaxFileBytes = 4294967295LL;

// The mount of the mount table `mountinfo` (the text of /proc/self/mountinfo) that holds
// `canonicalPath`; empty fields when none does.
struct MountEntry
{
    QByteArray point;  // "/media/anna/CARSTICK"
    QByteArray type;   // "vfat", "fuse.fusefat", "fuseblk"
    QByteArray source; // "/dev/sdb1", or what a FUSE program names itself
    unsigned major = 0, minor = 0;
};
MountEntry mountEntry(const QByteArray &canonicalPath, const QByteArray &mountinfo);

// The mount table's type of the mount holding `path` (canonical), read from `mountinfo` (the
// text of /proc/self/mountinfo); empty when no entry holds it.
QByteArray mountType(const QByteArray &canonicalPath, const QByteArray &mountinfo);

// Moves `from` to `to` without ever replacing a file that stands at `to`: an atomic
// rename-without-replace where the volume has one, otherwise a hard link and an unlink, and
// where the volume has neither, a check just before the rename.
enum class MoveResult { Moved, Occupied, Failed };
MoveResult moveWithoutReplacing(const QByteArray &from, const QByteArray &to, int *error = nullptr);

// Moves `from` to `to`, replacing what stands there (atomically). 0 on success, else errno.
int moveReplacing(const QByteArray &from, const QByteArray &to);

// The same two moves between folders held open: the names are entries of those folders, reached
// however the folders have been renamed since they were opened.
MoveResult moveWithoutReplacingAt(int fromFolder, const QByteArray &fromName, int toFolder,
                                  const QByteArray &toName, int *error = nullptr);
int moveReplacingAt(int fromFolder, const QByteArray &fromName, int toFolder, const QByteArray &toName);

// Extended attributes of the user namespace; none where the volume has none.
std::optional<QByteArray> attribute(const QByteArray &path, const char *name);
bool setAttribute(const QByteArray &path, const char *name, const QByteArray &value);
// False when the volume holding `path` keeps no extended attributes (FAT, exFAT).
bool keepsAttributes(const QByteArray &path);

// True when a process holds an advisory lock on the file at `path`.
bool isLocked(const QByteArray &path);

// Seconds since the file at `path` was last written; negative when it cannot be read.
double secondsSinceModified(const QByteArray &path);

// The names of the entries of `folder` (not "." and ".."); empty when it cannot be read.
QList<QByteArray> entryNames(const QByteArray &folder);

// True when `native` converts to a QString and back unchanged.
bool isRepresentable(const QByteArray &native);

} // namespace Files
