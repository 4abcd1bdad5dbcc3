#pragma once

// Real volumes that misbehave, for tests: a folder behind FUSE that stalls or fails on demand
// (FaultyVolume) and a small tmpfs that fills up (TmpfsVolume). Each mounts in its constructor and
// unmounts in its destructor; when it cannot mount, mounted() is false and why() says why, for QSKIP:
//
//     TestVolumes::FaultyVolume volume;
//     if (!volume.mounted())
//         QSKIP(qPrintable(volume.why()));

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>

namespace TestVolumes {

bool isMountPoint(const QString &path);

// A folder mirrored read-write through the faultyfs FUSE program. Paths given to the rules are
// relative to the mount's root and start with "/": "/" is everything, "/out" is that entry and all
// under it. Operation names: "any", getattr, access, readlink, opendir, readdir, fsyncdir, mknod,
// mkdir, unlink, rmdir, symlink, rename, link, chmod, chown, truncate, utimens, open, create, read,
// write, statfs, flush, fsync, setxattr, getxattr, listxattr, removexattr. Every rule takes effect
// for the next operation, also for operations already waiting in a stall.
//
// Nothing is cached in the kernel (every stat reaches the rules) and files use direct I/O, so each
// read() and write() arrives as it was made. Files keep the backing folder's inode numbers; rename
// passes RENAME_NOREPLACE through; the mount's type is "fuse.faultyfs".
// One limit, in the kernel: while the first look-up of a name in a folder is stalled, first look-ups
// of other names in the same folder wait too (names already looked up once are not held): stat the
// entries that must stay reachable before stalling a sibling.
class FaultyVolume
{
public:
    // subtype: the mount's type reads "fuse.<subtype>" in /proc/self/mountinfo (e.g. "fusefat" to
    // pass for a FAT stick where the code under test asks the mount table).
    explicit FaultyVolume(const QString &subtype = QStringLiteral("faultyfs"));
    ~FaultyVolume();
    FaultyVolume(const FaultyVolume &) = delete;
    FaultyVolume &operator=(const FaultyVolume &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    // The mount point, and a path under it ("out/a.mp4" or "/out/a.mp4").
    QString path() const { return m_mount; }
    QString filePath(const QString &relative) const;
    // The folder behind the mount: set up and check files here without going through the rules.
    QString backingPath() const { return m_backing; }

    // op on path blocks until unstall() (or clearRules(), or the unmount).
    void stall(const QString &path = QStringLiteral("/"), const QString &op = QStringLiteral("any"));
    // The same, lifting itself after the given time (counted from now).
    void stallFor(std::chrono::milliseconds duration, const QString &path = QStringLiteral("/"),
                  const QString &op = QStringLiteral("any"));
    // The same, deaf to the caller's interruption, as a share mounted hard: a caller waiting there
    // cannot die, not even killed, until unstall() (or the unmount).
    void hang(const QString &path = QStringLiteral("/"), const QString &op = QStringLiteral("any"));
    void unstall();
    // op on path waits this long first (a slow stick: delay("fsync", "/", 3s)).
    void delay(const QString &op, const QString &path, std::chrono::milliseconds duration);
    // Reads of path (a file, or every file under a folder) give error from byte offset on; a read
    // that crosses the offset returns the bytes before it.
    void failReads(const QString &path, qint64 offset, int error = EIO);
    // Writes at or past offset of each file under path give error; one that crosses it is cut short.
    void failWrites(const QString &path, qint64 offset, int error = ENOSPC);
    // Every op on path fails with error (e.g. fail("fsync", "/", EIO), fail("rename", "/out", EXDEV)).
    void fail(const QString &op, const QString &path, int error);
    // Lifts every stall, delay and failure.
    void clearRules();

    // The operations the volume has seen, in order, one "op\t/path[\t/path2]" each (rename has two).
    QStringList operations() const;
    void clearOperations();

    // Unmounts now, even while operations are stalled: those end with an error (EIO or ENOTCONN).
    // The destructor does the same.
    void unmount();

private:
    void addRule(const QStringList &fields);
    void writeRules();

    QTemporaryDir m_dir;
    QProcess m_fuse;
    QString m_backing;
    QString m_mount;
    QString m_rulesFile;
    QString m_logFile;
    QStringList m_rules;
    QString m_why;
    bool m_mounted = false;
};

// A tmpfs of the given size mounted on a fresh folder; needs root (skips otherwise).
class TmpfsVolume
{
public:
    explicit TmpfsVolume(qint64 bytes);
    ~TmpfsVolume();
    TmpfsVolume(const TmpfsVolume &) = delete;
    TmpfsVolume &operator=(const TmpfsVolume &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_mount; }
    QString filePath(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QString m_mount;
    QString m_why;
    bool m_mounted = false;
};

// A real FAT32 or exFAT volume in an image file: FAT32 through fusefat, exFAT through exfat-fuse on
// a loop device (it wants a block device when run as root; needs root and /dev/loop*). The
// machine's kernel has neither file system built in, so both go through FUSE; the mount table's
// type is "fuse.fusefat" and "fuseblk" respectively.
class ImageVolume
{
public:
    enum class Kind { Fat32, ExFat };
    ImageVolume(Kind kind, qint64 bytes, const QString &label);
    ~ImageVolume();
    ImageVolume(const ImageVolume &) = delete;
    ImageVolume &operator=(const ImageVolume &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_mount; }
    // The loop device the exFAT image is on; empty for FAT32.
    QString device() const { return m_device; }

private:
    QTemporaryDir m_dir;
    QProcess m_fuse;
    QString m_mount;
    QString m_device;
    QString m_why;
    bool m_mounted = false;
};

// A stand-in for udisks2 on a private system bus of its own: it owns org.freedesktop.UDisks2 there,
// describes the volumes it is given (block device with its file system, label, size and mount
// points; drive with removable and ejectable) and records each Filesystem.Unmount and
// Drive.PowerOff call as a line of its log ("Unmount <block path>", "PowerOff <drive path>"). A
// volume marked busy refuses Unmount with udisks2's DeviceBusy error. While it lives,
// DBUS_SYSTEM_BUS_ADDRESS points at its bus.
class UDisksStandIn
{
public:
    struct Volume
    {
        QString mountPoint;
        QString fileSystem; // udisks2's IdType: "vfat", "exfat"
        QString label;
        qint64 size = 0;
        bool removable = true;
        bool busy = false;
    };
    // With `withService` false the bus has no udisks2 at all.
    explicit UDisksStandIn(const QList<Volume> &volumes, bool withService = true);
    ~UDisksStandIn();
    UDisksStandIn(const UDisksStandIn &) = delete;
    UDisksStandIn &operator=(const UDisksStandIn &) = delete;

    bool running() const { return m_running; }
    QString why() const { return m_why; }
    // The log the stand-in writes; tests may append their own lines to it (O_APPEND).
    QString logPath() const { return m_log; }
    QStringList calls() const;
    // Appends a line to the stand-in's log at `log` as the stand-in does (O_APPEND): one order for
    // both. From any thread.
    static void appendToLog(const QString &log, const QByteArray &line);

private:
    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_service;
    QString m_log;
    QString m_why;
    QByteArray m_previous;
    bool m_hadPrevious = false;
    bool m_running = false;
};

} // namespace TestVolumes
