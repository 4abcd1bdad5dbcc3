#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// What a volume is, for the folder line, the head-unit warning and the check that a batch fits:
// its file system, label, size, free space and whether it is removable. `read` asks the system
// without any service: the mount table, statvfs, the udev database, the volume's first sectors
// where they can be read, and sysfs. Where udisks2 runs, the desktop layer completes these from it.
namespace VolumeFacts {

struct Facts
{
    bool found = false;    // a mount holds the path
    QByteArray mountPoint; // "/media/anna/CARSTICK"
    QByteArray device;     // "/dev/sdb1"; empty when the mount has no block device (fusefat, tmpfs)
    unsigned major = 0, minor = 0;
    // The file system by udisks2's names: "vfat", "exfat", "ntfs", "ext4", "btrfs", "tmpfs"…; empty
    // when unknown.
    QString fileSystem;
    QString label;
    qint64 totalBytes = -1; // -1: unknown
    qint64 freeBytes = -1;  // for an unprivileged writer; -1: unknown
    bool removable = false; // a stick, a card: what is pulled out and taken away
    bool ejectable = false; // udisks2 can unmount it and power its drive off

    friend bool operator==(const Facts &, const Facts &) = default;
};

// The volume holding `path` (which need not exist yet: its nearest existing parent is asked).
// Blocks on the volume: never call it on the main thread.
Facts read(const QByteArray &path);

// The file system of a mount of type `mountType`: the type itself for a kernel file system, the
// program's name for FUSE ("fuse.fusefat" → "vfat"), and for a FUSE block device ("fuseblk") what
// its first sectors say (`firstSectors`, may be empty).
QString fileSystemOf(const QByteArray &mountType, const QByteArray &firstSectors);
// What a volume's first 2048 bytes say it is: "vfat", "exfat", "ntfs", "ext4"; empty otherwise.
QString fileSystemFromSectors(const QByteArray &firstSectors);
// The label kept in a FAT boot sector; empty for others and for "NO NAME".
QString labelFromSectors(const QByteArray &firstSectors);
// The properties of one device in the udev database (/run/udev/data/bMAJ:MIN): "E:KEY=value" lines.
QHash<QByteArray, QByteArray> udevProperties(const QByteArray &text);
// Whether the block device whose sysfs path is `sysfsPath` (links resolved) is removable: on USB,
// or marked removable (`removableFlag`, the text of its disk's "removable" file).
bool removableFromSysfs(const QByteArray &sysfsPath, const QByteArray &removableFlag);

} // namespace VolumeFacts
