#include "files.h"

#include <QDir>
#include <QFile>
#include <QHashFunctions>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Files {

namespace {

std::filesystem::path fsPath(const QByteArray &native)
{
    return std::filesystem::path(native.toStdString());
}

} // namespace

size_t qHash(const FileId &id, size_t seed)
{
    return qHashMulti(seed, quint64(id.device), quint64(id.inode));
}

Kind kind(const QByteArray &path)
{
    struct stat st;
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

bool occupied(const QByteArray &path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(path.constData(), &st) == 0;
}

bool isExecutableFile(const QByteArray &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::access(path.constData(), X_OK) == 0;
}

QList<QByteArray> enumerateNative(const QByteArray &folder)
{
    namespace fs = std::filesystem;
    QList<QByteArray> files;
    std::error_code error;
    fs::recursive_directory_iterator it(fsPath(folder), fs::directory_options::skip_permission_denied, error);
    if (error)
        return files;
    const fs::recursive_directory_iterator end;
    while (it != end) {
        const fs::directory_entry &entry = *it;
        const std::string name = entry.path().filename().native();
        if (!name.empty() && name.front() == '.') {
            if (entry.is_directory(error) && !entry.is_symlink(error))
                it.disable_recursion_pending();
        } else if (entry.is_regular_file(error)) {
            const std::string &p = entry.path().native();
            files.append(QByteArray(p.data(), qsizetype(p.size())));
        }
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
    return n > 0 ? qint64(n) : qint64(255);
}

QString errorText(int error)
{
    char buffer[512];
    // The GNU form: the text in the current locale's language (set from the user's at start).
    const char *text = ::strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

MoveResult moveWithoutReplacing(const QByteArray &from, const QByteArray &to, int *error)
{
    const auto failed = [error](int e) {
        if (error)
            *error = e;
        return e == EEXIST ? MoveResult::Occupied : MoveResult::Failed;
    };
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return failed(errno);
    // No rename-without-replace on this volume: a hard link fails on an existing name too.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return MoveResult::Moved;
    }
    if (errno == EEXIST)
        return failed(EEXIST);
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
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

std::optional<QByteArray> attribute(const QByteArray &path, const char *name)
{
    char buffer[4096];
    const ssize_t n = ::getxattr(path.constData(), name, buffer, sizeof buffer);
    if (n < 0)
        return std::nullopt;
    return QByteArray(buffer, qsizetype(n));
}

bool setAttribute(const QByteArray &path, const char *name, const QByteArray &value)
{
    return ::setxattr(path.constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

LockedFile::~LockedFile()
{
    close();
}

int LockedFile::create(const QByteArray &path)
{
    close();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(path.constData());
        return e;
    }
    m_fd = fd;
    return 0;
}

void LockedFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd); // the lock goes with the last descriptor of this open file
        m_fd = -1;
    }
}

bool isLocked(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return true; // cannot tell: treat it as in use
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
    return double(now.tv_sec - st.st_mtim.tv_sec) + double(now.tv_nsec - st.st_mtim.tv_nsec) / 1e9;
}

QList<QByteArray> entryNames(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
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
    return QFile::encodeName(QFile::decodeName(native)) == native;
}

ArgumentPath::ArgumentPath(const QByteArray &native)
{
    if (isRepresentable(native)) {
        m_text = QFile::decodeName(native);
        return;
    }
    QByteArray folderTemplate = QFile::encodeName(QDir::tempPath()) + "/tarnel-arg-XXXXXX";
    if (char *made = ::mkdtemp(folderTemplate.data())) {
        m_folder = made;
        const std::string target = native.toStdString();
        const std::string dot = target.substr(target.find_last_of('/') + 1);
        const auto extAt = dot.find_last_of('.');
        const QByteArray link =
            m_folder + "/source" +
            (extAt == std::string::npos ? QByteArray() : QByteArray(dot.substr(extAt).c_str()));
        // Only the extension is kept; it may itself hold bytes that are not UTF-8.
        const QByteArray safeLink = isRepresentable(link) ? link : m_folder + "/source";
        if (::symlink(native.constData(), safeLink.constData()) == 0) {
            m_link = safeLink;
            m_text = QFile::decodeName(safeLink);
            return;
        }
        ::rmdir(m_folder.constData());
        m_folder.clear();
    }
    m_text = QFile::decodeName(native);
}

ArgumentPath::~ArgumentPath()
{
    if (!m_link.isEmpty())
        ::unlink(m_link.constData());
    if (!m_folder.isEmpty())
        ::rmdir(m_folder.constData());
}

} // namespace Files
