/*
 * Wraps POSIX and std::filesystem calls on native byte paths, reporting failures as nullopt,
 * false, 0, -1 or an errno value. Most queries stat the path and so follow links, while occupied
 * and secondsSinceModified use lstat, so a dangling link still counts. volumeInfo combines
 * statvfs, statfs and the mount table, which mountType matches with unescapeMountPath's help.
 * moveWithoutReplacing falls back from renameat2 to link-and-unlink, and then to a check before
 * rename.
 */
#include "files.h"

#include <QFile>
#include <QHashFunctions>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <clocale>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Files {

namespace {

// Passes the bytes to std::filesystem unchanged; on POSIX its native string is a byte string, so
// no name is re-encoded.
std::filesystem::path fsPath(const QByteArray &native)
{
    return std::filesystem::path(native.toStdString());
}

} // namespace

size_t qHash(const FileId &id, size_t seed)
{
    // Mixes both fields, so FileIds with equal device and inode hash equally, as QHash requires.
    return qHashMulti(seed, quint64(id.device), quint64(id.inode));
}

Kind kind(const QByteArray &path)
{
    struct stat st;
    // An empty path is rejected before stat; a failed stat, including one on a dangling link,
    // counts as Missing.
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return Kind::Missing;
    if (S_ISREG(st.st_mode))
        return Kind::Regular;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    return Kind::Other;
}

std::optional<FileId> identity(const QByteArray &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::optional<FileStamp> stamp(const QByteArray &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return std::nullopt;
    // Nanoseconds are seconds times 10^9 plus the nanosecond part: 2 s and 500 ns give 2000000500.
    return FileStamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     FileId{st.st_dev, st.st_ino}};
}

bool occupied(const QByteArray &path)
{
    struct stat st;
    // lstat does not follow links, so a link pointing nowhere still occupies the name.
    return !path.isEmpty() && ::lstat(path.constData(), &st) == 0;
}

bool isExecutableFile(const QByteArray &path)
{
    struct stat st;
    // Folders are excluded explicitly, because access(X_OK) succeeds on a searchable folder.
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::access(path.constData(), X_OK) == 0;
}

QList<QByteArray> enumerateNative(const QByteArray &folder)
{
    namespace fs = std::filesystem;
    QList<QByteArray> files;
    std::error_code error;
    // skip_permission_denied makes an unreadable folder yield nothing instead of an error; an
    // error here, such as a missing root, returns an empty list.
    fs::recursive_directory_iterator it(fsPath(folder), fs::directory_options::skip_permission_denied, error);
    if (error)
        return files;
    const fs::recursive_directory_iterator end;
    while (it != end) {
        const fs::directory_entry &entry = *it;
        const std::string name = entry.path().filename().native();
        // A hidden folder is not descended into, and a hidden file skips the else branch, so
        // neither is listed.
        if (!name.empty() && name.front() == '.') {
            if (entry.is_directory(error) && !entry.is_symlink(error))
                it.disable_recursion_pending();
        } else if (entry.is_regular_file(error)) {
            const std::string &p = entry.path().native();
            files.append(QByteArray(p.data(), qsizetype(p.size())));
        }
        // The error_code overload keeps a failing step from throwing; the same error variable also
        // collects is_directory and is_regular_file failures, which are cleared with it.
        it.increment(error);
        if (error) {
            // An entry vanished or could not be read: go on with the next one.
            error.clear();
        }
    }
    return files;
}

bool createDirectories(const QByteArray &path, QString *errorText)
{
    std::error_code error;
    const std::filesystem::path p = fsPath(path);
    std::filesystem::create_directories(p, error);
    if (!error)
        return true;
    // create_directories reports an error for an existing folder on some libraries; accept it.
    if (kind(path) == Kind::Folder)
        return true;
    // errorText is written only on failure and only when the caller passes one.
    if (errorText)
        *errorText = Files::errorText(error.value());
    return false;
}

qint64 fileSize(const QByteArray &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return qint64(st.st_size);
}

bool remove(const QByteArray &path)
{
    return !path.isEmpty() && ::unlink(path.constData()) == 0;
}

qint64 maxNameLength(const QByteArray &folder)
{
    const long n = ::pathconf(folder.constData(), _PC_NAME_MAX);
    // pathconf gives -1 when the limit is unknown or the call fails; 255 is assumed then, and for
    // 0 as well.
    return n > 0 ? qint64(n) : qint64(255);
}

QString errorText(int error)
{
    // The texts of a UTF-8 locale of the interface's language, not of the user's locale: under
    // ru_RU.KOI8-R (or CP1251) the process's own texts come in that encoding, which Qt does not
    // decode.
    static const locale_t texts = [] {
        // Runs once, on first use; the first locale newlocale can create is kept for the whole
        // process, and if none exists, texts stays null and strerror_r is used.
        for (const char *name : {"ru_RU.UTF-8", "ru_RU.utf8", "C.UTF-8"})
            if (locale_t l = ::newlocale(LC_ALL_MASK, name, locale_t(nullptr)))
                return l;
        return locale_t(nullptr);
    }();
    if (texts)
        return QString::fromUtf8(::strerror_l(error, texts));
    char buffer[512];
    // This is the GNU strerror_r, returning a pointer that may be a static string rather than
    // buffer, so its return value is decoded, not buffer.
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}

namespace {

int syncOpened(const QByteArray &path, int flags)
{
    // O_CLOEXEC keeps the descriptor out of child processes. A failed open and a failed fsync both
    // return errno, and fsync's errno is read before close can overwrite it.
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// "\040" in a mount table's path is a space, and so on.
QByteArray unescapeMountPath(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape needs a backslash and three more characters; "\040" is octal 040, 32, a space.
        // A backslash without three octal digits is copied as it is.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int c = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(c);
                i += 3;
                continue;
            }
        }
        out += field.at(i);
    }
    return out;
}

} // namespace

int syncFile(const QByteArray &path)
{
    return syncOpened(path, O_RDONLY);
}

int syncFolder(const QByteArray &path)
{
    return syncOpened(path, O_RDONLY | O_DIRECTORY);
}

QByteArray mountType(const QByteArray &canonicalPath, const QByteArray &mountinfo)
{
    // "36 35 98:0 / /mnt/stick rw,noatime shared:1 - vfat /dev/sdb1 rw": the mount point is the
    // fifth field, the type the first after " - ". The last (innermost) of the longest match wins.
    QByteArray best;
    qsizetype bestLength = -1;
    for (const QByteArray &line : mountinfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields (such as "shared:1") varies, so the type is found after
        // the "-" separator, not at a fixed index.
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        const QByteArray point = unescapeMountPath(fields.at(4));
        // A point holds the path when it equals it, is the root, or is followed in the path by a
        // slash, so /mnt/stick does not hold /mnt/sticker.
        const bool holds = canonicalPath == point || point == "/" ||
                           (canonicalPath.startsWith(point) && canonicalPath.at(point.size()) == '/');
        // Because of >= rather than >, a later line with a point of equal length replaces the
        // earlier match.
        if (holds && point.size() >= bestLength) {
            bestLength = point.size();
            best = fields.at(dash + 1);
        }
    }
    return best;
}

VolumeInfo volumeInfo(const QByteArray &path)
{
    VolumeInfo info;
    struct statvfs vfs;
    // A volume that reports no blocks at all (fusefat does) does not know its free space.
    if (::statvfs(path.constData(), &vfs) == 0 && vfs.f_blocks > 0)
        info.freeBytes = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
    struct statfs fs;
    constexpr long msdosMagic = 0x4d44;
    if (::statfs(path.constData(), &fs) == 0 && long(fs.f_type) == msdosMagic)
        info.isFat = true;
    // Through FUSE (fusefat) statfs names FUSE: the mount table tells the file system inside.
    QByteArray canonical = path;
    // realpath resolves links and relative parts so the path compares textually with mount points;
    // it allocates, hence free, and on failure the path is used as given.
    if (char *real = ::realpath(path.constData(), nullptr)) {
        canonical = real;
        ::free(real);
    }
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (table.open(QIODevice::ReadOnly)) {
        // If the table cannot be read, type stays empty and isFat rests on statfs alone.
        info.type = mountType(canonical, table.readAll());
        // Plain characters: volume threads may still ask after `main` has returned.
        static constexpr const char *fatTypes[] = {"vfat", "msdos", "fat", "umsdos", "fuse.fusefat"};
        for (const char *fat : fatTypes)
            info.isFat = info.isFat || info.type == fat;
    }
    return info;
}

MoveResult moveWithoutReplacing(const QByteArray &from, const QByteArray &to, int *error)
{
    const auto failed = [error](int e) {
        if (error)
            *error = e;
        // EEXIST becomes Occupied and any other errno Failed; error receives the errno in both
        // cases.
        return e == EEXIST ? MoveResult::Occupied : MoveResult::Failed;
    };
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    // EINVAL, ENOSYS and ENOTSUP mean RENAME_NOREPLACE is not available here; any other errno,
    // such as EEXIST for a taken name, is final.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return failed(errno);
    // No rename-without-replace on this volume: a hard link fails on an existing name too.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return MoveResult::Moved;
    }
    if (errno == EEXIST)
        return failed(EEXIST);
    // These errno values mean no hard link can be made at all; any other one is final.
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS && errno != EMLINK)
        return failed(errno);
    // Neither (FAT volumes): look just before the rename.
    if (occupied(to))
        return failed(EEXIST);
    if (::rename(from.constData(), to.constData()) == 0)
        return MoveResult::Moved;
    return failed(errno);
}

int moveReplacing(const QByteArray &from, const QByteArray &to)
{
    // rename replaces an existing destination; errno is returned unchanged.
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

std::optional<QByteArray> attribute(const QByteArray &path, const char *name)
{
    char buffer[4096];
    // A missing attribute, and a value longer than 4096 bytes (ERANGE), both give none.
    const ssize_t n = ::getxattr(path.constData(), name, buffer, sizeof buffer);
    if (n < 0)
        return std::nullopt;
    return QByteArray(buffer, qsizetype(n));
}

bool setAttribute(const QByteArray &path, const char *name, const QByteArray &value)
{
    // Flags 0: the attribute is created or its existing value replaced.
    return ::setxattr(path.constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

bool isLocked(const QByteArray &path)
{
    // O_NOFOLLOW makes a link fail to open, so it counts as locked; O_NONBLOCK keeps a FIFO from
    // blocking the open.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return true; // cannot tell: treat it as in use
    // A non-blocking shared lock fails only against an exclusive lock, such as LockedFile's; other
    // shared holders do not make it fail. close releases this probe lock.
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

double secondsSinceModified(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return -1;
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Both parts are subtracted separately: now 10.2 s and modified 9.9 s give 1 + (-0.7) = 0.3 s.
    return double(now.tv_sec - st.st_mtim.tv_sec) + double(now.tv_nsec - st.st_mtim.tv_nsec) / 1e9;
}

QList<QByteArray> entryNames(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    // readdir gives entries in the folder's own order, unsorted.
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

bool isRepresentable(const QByteArray &native)
{
    // A name with bytes that the decoding cannot carry comes back as different bytes, giving
    // false.
    return QFile::encodeName(QFile::decodeName(native)) == native;
}

} // namespace Files
