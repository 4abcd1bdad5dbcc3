#include "temporaryoutput.h"

#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Plain characters, not an object: the volume threads may still use it after `main` has returned.
constexpr char prefixText[] = ".tarnel-";
constexpr QByteArrayView prefix(prefixText);
constexpr int randomLength = 6;

bool isRandomPart(QByteArrayView part)
{
    if (part.size() != randomLength)
        return false;
    for (const char c : part)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

void closeDescriptor(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

TemporaryOutput::~TemporaryOutput()
{
    discard();
}

int TemporaryOutput::create(const QByteArray &folder, const QString &ext)
{
    discard();
    m_kept = false;
    m_folder = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return errno;
    int made = EEXIST;
    for (int attempt = 0; attempt < 100 && made == EEXIST; ++attempt) {
        m_name = makeName(ext);
        m_folderName = m_name.left(prefix.size() + randomLength);
        made = ::mkdirat(m_folder, m_folderName.constData(), 0700) == 0 ? 0 : errno;
    }
    if (made != 0) {
        m_name.clear();
        m_folderName.clear();
        closeDescriptor(m_folder);
        return made;
    }
    // What is opened is the folder just made, not one put under its name since: a folder of
    // another user's (the name was swapped in the moment between) is refused.
    m_private = ::openat(m_folder, m_folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (m_private < 0 || ::fstat(m_private, &st) != 0 || st.st_uid != ::geteuid()) {
        const int e = m_private < 0 ? errno : EPERM;
        closeDescriptor(m_private);
        m_name.clear();
        m_folderName.clear();
        closeDescriptor(m_folder);
        return e;
    }
    m_file = ::openat(m_private, m_name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_file < 0 || ::flock(m_file, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        if (m_file >= 0)
            ::unlinkat(m_private, m_name.constData(), 0);
        closeDescriptor(m_file);
        removePrivateFolder();
        m_name.clear();
        return e;
    }
    m_path = "/proc/self/fd/" + QByteArray::number(m_private) + '/' + m_name;
    return 0;
}

QList<int> TemporaryOutput::descriptors() const
{
    return m_private >= 0 ? QList<int>{m_private} : QList<int>{};
}

std::optional<Files::FileStamp> TemporaryOutput::stamp() const
{
    struct stat st;
    if (m_file < 0 || ::fstat(m_file, &st) != 0)
        return std::nullopt;
    return Files::FileStamp{qint64(st.st_size),
                            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                            Files::FileId{st.st_dev, st.st_ino}};
}

int TemporaryOutput::sync() const
{
    if (m_file < 0)
        return EBADF;
    return ::fsync(m_file) == 0 ? 0 : errno;
}

int TemporaryOutput::setAttribute(const char *name, const QByteArray &value) const
{
    if (m_file < 0)
        return EBADF;
    return ::fsetxattr(m_file, name, value.constData(), size_t(value.size()), 0) == 0 ? 0 : errno;
}

bool TemporaryOutput::isIn(const QByteArray &folder) const
{
    struct stat held;
    struct stat named;
    return m_folder >= 0 && ::fstat(m_folder, &held) == 0 && ::stat(folder.constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool TemporaryOutput::isTheFileMade() const
{
    struct stat made;
    struct stat there;
    return m_file >= 0 && ::fstat(m_file, &made) == 0 &&
           ::fstatat(m_private, m_name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(there.st_mode) && made.st_dev == there.st_dev && made.st_ino == there.st_ino;
}

Files::MoveResult TemporaryOutput::moveTo(const QByteArray &name, bool replacing, int *error)
{
    if (!isTheFileMade()) {
        if (error)
            *error = EPERM;
        return Files::MoveResult::Failed;
    }
    if (!replacing)
        return Files::moveWithoutReplacingAt(m_private, m_name, m_folder, name, error);
    const int e = Files::moveReplacingAt(m_private, m_name, m_folder, name);
    if (error)
        *error = e;
    return e == 0 ? Files::MoveResult::Moved : Files::MoveResult::Failed;
}

bool TemporaryOutput::removeTaken(const QByteArray &name)
{
    struct stat made;
    struct stat there;
    if (m_file < 0 || m_folder < 0 || ::fstat(m_file, &made) != 0 ||
        ::fstatat(m_folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 || made.st_dev != there.st_dev ||
        made.st_ino != there.st_ino)
        return false;
    return ::unlinkat(m_folder, name.constData(), 0) == 0;
}

int TemporaryOutput::syncFolder() const
{
    if (m_folder < 0)
        return EBADF;
    return ::fsync(m_folder) == 0 ? 0 : errno;
}

void TemporaryOutput::removePrivateFolder()
{
    if (m_private >= 0 && m_folder >= 0) {
        // Only the folder made: one put under its name since is not touched.
        struct stat held;
        struct stat there;
        if (::fstat(m_private, &held) == 0) {
            const auto isHeld = [&](const QByteArray &name) {
                return ::fstatat(m_folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                       held.st_dev == there.st_dev && held.st_ino == there.st_ino;
            };
            if (isHeld(m_folderName)) {
                ::unlinkat(m_folder, m_folderName.constData(), AT_REMOVEDIR);
            } else if (const int dup = ::dup(m_folder); dup >= 0) {
                // Renamed by someone else: found by what it is.
                if (DIR *dir = ::fdopendir(dup)) {
                    while (const dirent *entry = ::readdir(dir)) {
                        const QByteArray name(entry->d_name);
                        if (name != "." && name != ".." && isHeld(name)) {
                            ::unlinkat(m_folder, name.constData(), AT_REMOVEDIR);
                            break;
                        }
                    }
                    ::closedir(dir);
                } else {
                    ::close(dup);
                }
            }
        }
    }
    closeDescriptor(m_private);
    m_folderName.clear();
}

void TemporaryOutput::discard()
{
    if (!m_kept && !m_name.isEmpty() && m_private >= 0)
        ::unlinkat(m_private, m_name.constData(), 0);
    m_kept = true;
    closeDescriptor(m_file); // the lock goes with the last descriptor of this open file
    if (!m_folderName.isEmpty())
        removePrivateFolder();
    closeDescriptor(m_private);
    closeDescriptor(m_folder);
}

QByteArray TemporaryOutput::makeName(const QString &ext)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QByteArray name = prefix.toByteArray();
    for (int i = 0; i < randomLength; ++i)
        name += digits[QRandomGenerator::global()->bounded(36)];
    return name + '.' + ext.toUtf8();
}

bool TemporaryOutput::isName(const QByteArray &name)
{
    if (!name.startsWith(prefix))
        return false;
    const QByteArrayView rest = QByteArrayView(name).sliced(prefix.size());
    if (rest.size() < randomLength + 2 || rest.at(randomLength) != '.')
        return false;
    if (!isRandomPart(rest.first(randomLength)))
        return false;
    for (const char c : rest.sliced(randomLength + 1))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

bool TemporaryOutput::isFolderName(const QByteArray &name)
{
    return name.startsWith(prefix) && isRandomPart(QByteArrayView(name).sliced(prefix.size()));
}

void TemporaryOutput::removeLeftovers(const QByteArray &folder, const QByteArray &own)
{
    const auto stale = [](const QByteArray &path) {
        return Files::secondsSinceModified(path) > leftoverAgeSeconds && !Files::isLocked(path);
    };
    // `own` names the running job's hidden file or its private folder.
    const QByteArray ownFolder = own.left(prefix.size() + randomLength);
    for (const QByteArray &name : Files::entryNames(folder)) {
        if (!own.isEmpty() && (name == own || name == ownFolder))
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            continue;
        if (isName(name) && S_ISREG(st.st_mode)) {
            // A hidden file straight in the output folder, as earlier versions wrote them.
            if (stale(path))
                Files::remove(path);
        } else if (isFolderName(name) && S_ISDIR(st.st_mode) &&
                   Files::secondsSinceModified(path) > leftoverAgeSeconds) {
            // A private folder: emptied of its hidden file, then removed; one still held stays.
            bool empty = true;
            for (const QByteArray &inner : Files::entryNames(path)) {
                const QByteArray innerPath = path + '/' + inner;
                if (!(isName(inner) && Files::kind(innerPath) == Files::Kind::Regular && stale(innerPath) &&
                      Files::remove(innerPath)))
                    empty = false;
            }
            if (empty)
                ::rmdir(path.constData());
        }
    }
}
