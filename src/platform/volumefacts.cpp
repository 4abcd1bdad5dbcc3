/*
 * Gathers facts about the volume that holds a path without asking any service. read first resolves
 * the nearest existing folder and finds its mount with Files::mountEntry in /proc/self/mountinfo.
 * It then takes the sizes from statvfs and the file system and label from the udev entry for the
 * device's major:minor. When udev has nothing, it falls back to the mount type and the device's
 * first sectors, and it judges removability from sysfs and udev's bus. The parsing helpers take
 * raw text or bytes, so they also work on data a caller supplies.
 */
#include "volumefacts.h"

#include "files.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>

namespace VolumeFacts {

namespace {

QByteArray readFile(const QString &path, qint64 most = 1 << 16)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most `most` bytes are read; a missing or unreadable file gives an empty array rather than
    // an error.
    return file.read(most);
}

QByteArray firstSectors(const QByteArray &device)
{
    // Readable only with the rights to the device (root, the "disk" group): a user's desktop
    // usually has udisks2 or the udev database instead.
    const int fd = ::open(device.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    // 2048 bytes cover both the FAT boot sector and the ext superblock magic at 1080.
    QByteArray bytes(2048, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
    ::close(fd);
    // A short read keeps only the bytes read; a failed or empty read gives an empty array, which
    // the sector parsers treat as unknown.
    return n > 0 ? bytes.left(n) : QByteArray();
}

// The nearest existing folder at or above `path`, canonical.
QByteArray existingCanonical(QByteArray path)
{
    // Walks up one component at a time: for /media/x/new/out.mp4 where only /media/x exists,
    // realpath fails twice and then resolves /media/x.
    while (!path.isEmpty()) {
        if (char *real = ::realpath(path.constData(), nullptr)) {
            QByteArray canonical(real);
            ::free(real);
            return canonical;
        }
        const qsizetype slash = path.lastIndexOf('/');
        // A relative path with no slash left has no parent to try.
        if (slash < 0)
            return {};
        // At slash 0 the parent is the root itself; left(0) would give an empty path and end the
        // loop.
        path = slash == 0 ? QByteArray("/") : path.left(slash);
        if (path == "/" && ::access("/", F_OK) == 0)
            return path;
    }
    return {};
}

// "\x20" in the udev database's encoded values is a space.
QString decodeUdev(const QByteArray &value)
{
    QByteArray out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // i + 3 < size ensures both hex digits exist; an escape that does not parse, such as \xZZ,
        // is copied literally.
        if (value.at(i) == '\\' && i + 3 < value.size() && value.at(i + 1) == 'x') {
            bool ok = false;
            const int c = value.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(c);
                // Together with the loop's ++i, this skips the four characters of the escape.
                i += 3;
                continue;
            }
        }
        out += value.at(i);
    }
    // Bytes are joined before decoding, so escaped bytes of one UTF-8 character combine.
    return QString::fromUtf8(out);
}

} // namespace

QString fileSystemFromSectors(const QByteArray &s)
{
    // The eight space-padded bytes at offset 3 identify exFAT and NTFS boot sectors.
    if (s.size() >= 11 && s.mid(3, 8) == "EXFAT   ")
        return QStringLiteral("exfat");
    if (s.size() >= 11 && s.mid(3, 8) == "NTFS    ")
        return QStringLiteral("ntfs");
    // FAT32 keeps its type string at 82 and FAT12/16 at 54; both report vfat.
    if (s.size() >= 90 && s.mid(82, 5) == "FAT32")
        return QStringLiteral("vfat");
    if (s.size() >= 62 && (s.mid(54, 5) == "FAT16" || s.mid(54, 5) == "FAT12"))
        return QStringLiteral("vfat");
    // ext2/3/4: the superblock at 1024, its magic 0xEF53 at 56 within it.
    if (s.size() >= 1082 && quint8(s.at(1080)) == 0x53 && quint8(s.at(1081)) == 0xEF)
        return QStringLiteral("ext4");
    // Anything else, including too few bytes, is unknown.
    return {};
}

QString labelFromSectors(const QByteArray &s)
{
    QByteArray label;
    // The label lies in the 11 bytes before the type string, at 71 for FAT32 and 43 for FAT12/16;
    // other file systems leave it empty.
    if (s.size() >= 90 && s.mid(82, 5) == "FAT32")
        label = s.mid(71, 11);
    else if (s.size() >= 62 && (s.mid(54, 5) == "FAT16" || s.mid(54, 5) == "FAT12"))
        label = s.mid(43, 11);
    label = label.trimmed();
    // NO NAME marks an unlabelled FAT volume and is reported as no label.
    if (label == "NO NAME")
        return {};
    return QString::fromLatin1(label);
}

QString fileSystemOf(const QByteArray &mountType, const QByteArray &sectors)
{
    static const QHash<QByteArray, QString> known = {
        {"vfat", QStringLiteral("vfat")},          {"msdos", QStringLiteral("vfat")},
        {"fat", QStringLiteral("vfat")},           {"fuse.fusefat", QStringLiteral("vfat")},
        {"exfat", QStringLiteral("exfat")},        {"fuse.exfat", QStringLiteral("exfat")},
        {"fuse.exfat-fuse", QStringLiteral("exfat")}, {"ntfs", QStringLiteral("ntfs")},
        {"ntfs3", QStringLiteral("ntfs")},         {"fuse.ntfs-3g", QStringLiteral("ntfs")},
        {"fuse.ntfs", QStringLiteral("ntfs")},
    };
    // Known names map first, so fuse.fusefat gives vfat instead of fusefat from the generic rule
    // below.
    if (const auto it = known.constFind(mountType); it != known.cend())
        return *it;
    // fuseblk names no driver, so the boot sector decides; without sectors the result is empty.
    if (mountType == "fuseblk" || mountType.startsWith("fuseblk."))
        return fileSystemFromSectors(sectors);
    // Other FUSE mounts give the program's name, e.g. fuse.sshfs gives sshfs.
    if (mountType.startsWith("fuse."))
        return QString::fromUtf8(mountType.mid(5));
    if (mountType == "fuse")
        return {};
    return QString::fromUtf8(mountType);
}

QHash<QByteArray, QByteArray> udevProperties(const QByteArray &text)
{
    QHash<QByteArray, QByteArray> properties;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith("E:"))
            continue;
        const qsizetype eq = line.indexOf('=');
        // eq > 2 requires a non-empty key, and the value is everything after the first '=', so
        // E:K=a=b gives a=b; a repeated key keeps its last value.
        if (eq > 2)
            properties.insert(line.mid(2, eq - 2), line.mid(eq + 1));
    }
    return properties;
}

bool removableFromSysfs(const QByteArray &sysfsPath, const QByteArray &removableFlag)
{
    // The flag is trimmed, so the file's "1\n" matches.
    return sysfsPath.contains("/usb") || sysfsPath.contains("/mmc") || removableFlag.trimmed() == "1";
}

Facts read(const QByteArray &path)
{
    Facts facts;
    const QByteArray canonical = existingCanonical(path);
    if (canonical.isEmpty())
        return facts;
    // mountinfo is read up to 16 MiB.
    const Files::MountEntry mount = Files::mountEntry(canonical, readFile(QStringLiteral("/proc/self/mountinfo"), 1 << 24));
    if (mount.point.isEmpty())
        return facts;
    facts.found = true;
    facts.mountPoint = mount.point;
    facts.major = mount.major;
    facts.minor = mount.minor;
    // Only a /dev/ source is a device path; tmpfs or a FUSE name leaves device empty, so no
    // sectors are read.
    if (mount.source.startsWith("/dev/"))
        facts.device = mount.source;

    struct statvfs vfs;
    // A volume that reports no blocks at all (fusefat does) knows neither.
    if (::statvfs(canonical.constData(), &vfs) == 0 && vfs.f_blocks > 0) {
        // Both counts are in f_frsize units: 1000 blocks of 4096 bytes give 4096000. f_bavail
        // leaves out the blocks reserved for root.
        facts.totalBytes = qint64(vfs.f_blocks) * qint64(vfs.f_frsize);
        facts.freeBytes = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
    }

    // The udev database: what udisks2 itself reads (file system, label), readable by every user.
    const QString number = QString::number(mount.major) + QLatin1Char(':') + QString::number(mount.minor);
    // Major 0 is an anonymous device with no udev entry, so no file is read for it.
    const QHash<QByteArray, QByteArray> udev =
        mount.major != 0 ? udevProperties(readFile(QStringLiteral("/run/udev/data/b") + number)) : QHash<QByteArray, QByteArray>();
    const QByteArray sectors = facts.device.isEmpty() ? QByteArray() : firstSectors(facts.device);
    facts.fileSystem = QString::fromUtf8(udev.value("ID_FS_TYPE"));
    // udev's type wins unless it is absent or the bare fuseblk, which names no file system.
    if (facts.fileSystem.isEmpty() || facts.fileSystem == QLatin1String("fuseblk"))
        facts.fileSystem = fileSystemOf(mount.type, sectors);
    // The encoded label is preferred, then the plain one, and the FAT sector label is the last
    // resort.
    if (udev.contains("ID_FS_LABEL_ENC"))
        facts.label = decodeUdev(udev.value("ID_FS_LABEL_ENC"));
    else if (udev.contains("ID_FS_LABEL"))
        facts.label = QString::fromUtf8(udev.value("ID_FS_LABEL"));
    else
        facts.label = labelFromSectors(sectors);

    if (mount.major != 0) {
        const QString link = QStringLiteral("/sys/dev/block/") + number;
        const QString device = QFileInfo(link).canonicalFilePath();
        if (!device.isEmpty()) {
            // A partition's "removable" flag is its disk's.
            QByteArray flag = readFile(device + QStringLiteral("/removable"), 16);
            // A partition's directory has no removable file, so the parent disk's flag is read
            // instead.
            if (flag.isEmpty())
                flag = readFile(device + QStringLiteral("/../removable"), 16);
            // The volume counts as removable when its resolved sysfs path passes through USB or
            // MMC, its flag is 1, or udev reports ID_BUS=usb; without a sysfs device it stays
            // false.
            facts.removable = removableFromSysfs(QFile::encodeName(device), flag) ||
                              udev.value("ID_BUS") == "usb";
        }
    }
    return facts;
}

} // namespace VolumeFacts
