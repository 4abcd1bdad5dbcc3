#include "volumes.h"

#include "process.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace TestVolumes {

namespace {

// Time allowed for a mount or a helper to come up; FaultyVolume polls every 20 ms, so at most 500
// checks.
constexpr int mountWaitMs = 10000;
// Time allowed for each wait on a child to end; mkfs gets four times this, 20 s.
constexpr int exitWaitMs = 5000;

// "/out", "out/" and "out" all name the entry out under the mount's root.
QString rulePath(const QString &path)
{
    // Rules are tab-separated fields, one rule per line, so a tab or newline in a path would split
    // a field or a rule.
    Q_ASSERT(!path.contains(QLatin1Char('\t')) && !path.contains(QLatin1Char('\n')));
    // A leading slash is prepended and cleanPath collapses the result: "out/" becomes "//out/" and
    // then "/out", and "" becomes "/".
    QString normal = QDir::cleanPath(QLatin1Char('/') + path);
    return normal;
}

QString under(const QString &root, const QString &relative)
{
    // cleanPath removes the doubled slash: "/tmp/d/volume" with "/out/a.mp4" gives
    // "/tmp/d/volume/out/a.mp4".
    return QDir::cleanPath(root + QLatin1Char('/') + relative);
}

} // namespace

bool isMountPoint(const QString &path)
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    // Fields in /proc/self/mounts are space-separated, so the surrounding spaces match the whole
    // mount-point field, not a prefix such as ".../volume2". An unreadable table counts as not
    // mounted.
    return mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(" " + QFile::encodeName(path) + " ");
}

FaultyVolume::FaultyVolume(const QString &subtype)
{
    const QString program = QStringLiteral(TARNEL_FAULTYFS_PATH);
    // Each precondition failure sets m_why and returns with m_mounted false, so the test can skip
    // instead of failing.
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_why = QStringLiteral("/dev/fuse cannot be opened");
        return;
    }
    if (!QFileInfo(program).isExecutable()) {
        m_why = QStringLiteral("%1 was not built").arg(program);
        return;
    }
    // All four paths lie inside the temporary folder and vanish with m_dir.
    m_backing = m_dir.filePath(QStringLiteral("backing"));
    m_mount = m_dir.filePath(QStringLiteral("volume"));
    m_rulesFile = m_dir.filePath(QStringLiteral("rules"));
    m_logFile = m_dir.filePath(QStringLiteral("operations.log"));
    if (!m_dir.isValid() || !QDir().mkpath(m_backing) || !QDir().mkpath(m_mount)) {
        m_why = QStringLiteral("no temporary folder for the volume");
        return;
    }
    // Writes the empty rules file before the program is given its path through --rules.
    writeRules();

    QStringList arguments{QStringLiteral("--backing"),
                          m_backing,
                          QStringLiteral("--rules"),
                          m_rulesFile,
                          QStringLiteral("--log"),
                          m_logFile,
                          m_mount,
                          QStringLiteral("-o"),
                          QStringLiteral("subtype=%1").arg(subtype)};
    // Where FUSE 3's setuid helper is there, the mount also goes away when the program dies unasked
    // (without it, only root can mount: the program then mounts and unmounts by itself).
    if (!QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty())
        arguments << QStringLiteral("-o") << QStringLiteral("auto_unmount");
    // A child that the kernel ends with this process: a test killed on its time bound leaves no
    // program behind.
    Processes::prepareChild(m_fuse);
    m_fuse.setProcessChannelMode(QProcess::ForwardedChannels);
    m_fuse.start(program, arguments);
    // Polls until the mount appears in the table, the child exits, or 10 s pass.
    for (int waited = 0; waited < mountWaitMs && m_fuse.state() != QProcess::NotRunning; waited += 20) {
        if (isMountPoint(m_mount)) {
            m_mounted = true;
            return;
        }
        QThread::msleep(20);
    }
    // Reached on timeout or early exit. unmount() stops a child that is still running and detaches
    // anything it left mounted.
    m_why = QStringLiteral("faultyfs did not mount (%1)").arg(m_fuse.errorString());
    unmount();
}

FaultyVolume::~FaultyVolume()
{
    unmount();
}

QString FaultyVolume::filePath(const QString &relative) const
{
    return under(m_mount, relative);
}

void FaultyVolume::stall(const QString &path, const QString &op)
{
    // Fields are kind, op, path and optional extras; for example stall("out") writes
    // "stall\tany\t/out".
    addRule({QStringLiteral("stall"), op, rulePath(path)});
}

void FaultyVolume::stallFor(std::chrono::milliseconds duration, const QString &path, const QString &op)
{
    // Stored as an absolute epoch time in ms, so the deadline is fixed when the rule is added. For
    // example, 500 ms added at 1000 gives 1500.
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + duration.count();
    addRule({QStringLiteral("stall"), op, rulePath(path), QString::number(until)});
}

void FaultyVolume::hang(const QString &path, const QString &op)
{
    addRule({QStringLiteral("hang"), op, rulePath(path)});
}

void FaultyVolume::unstall()
{
    // Matches on the leading kind field, so timed stalls and hangs go too, while delay and fail
    // rules stay.
    m_rules.removeIf([](const QString &rule) {
        return rule.startsWith(QLatin1String("stall\t")) || rule.startsWith(QLatin1String("hang\t"));
    });
    writeRules();
}

void FaultyVolume::delay(const QString &op, const QString &path, std::chrono::milliseconds duration)
{
    addRule({QStringLiteral("delay"), op, rulePath(path), QString::number(duration.count())});
}

void FaultyVolume::failReads(const QString &path, qint64 offset, int error)
{
    // For fail rules the error comes before the offset; fail() writes the same rule without an
    // offset field.
    addRule({QStringLiteral("fail"), QStringLiteral("read"), rulePath(path), QString::number(error),
             QString::number(offset)});
}

void FaultyVolume::failWrites(const QString &path, qint64 offset, int error)
{
    addRule({QStringLiteral("fail"), QStringLiteral("write"), rulePath(path), QString::number(error),
             QString::number(offset)});
}

void FaultyVolume::fail(const QString &op, const QString &path, int error)
{
    addRule({QStringLiteral("fail"), op, rulePath(path), QString::number(error)});
}

void FaultyVolume::clearRules()
{
    m_rules.clear();
    writeRules();
}

QStringList FaultyVolume::operations() const
{
    QFile log(m_logFile);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the final newline; a log that cannot be opened
    // gives an empty list.
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FaultyVolume::clearOperations()
{
    QFile log(m_logFile);
    // Truncated in place, so the file named to the program with --log stays the same file.
    if (log.exists())
        log.resize(0);
}

void FaultyVolume::unmount()
{
    // The child is stopped first; only afterwards is a mount it left behind detached.
    if (m_fuse.state() != QProcess::NotRunning) {
        // Asked to end, the program answers the operations waiting in a stall with EIO and unmounts.
        m_fuse.terminate();
        if (!m_fuse.waitForFinished(exitWaitMs)) {
            // Killed, it leaves the connection to the kernel, which fails every waiting call with
            // ENOTCONN.
            m_fuse.kill();
            m_fuse.waitForFinished(exitWaitMs);
        }
    }
    // Skipped when the mount never came up. Calling this twice, or once and then the destructor,
    // does nothing the second time.
    if (m_mounted && isMountPoint(m_mount)) {
        // Left behind by a program that could not unmount: detached even if still in use.
        const QByteArray mount = QFile::encodeName(m_mount);
        // As root umount2 detaches directly; otherwise fusermount3 -u -z does the lazy unmount,
        // and -q keeps it quiet.
        if (::geteuid() == 0)
            ::umount2(mount.constData(), MNT_DETACH);
        else
            QProcess::execute(QStringLiteral("fusermount3"), {"-u", "-z", "-q", m_mount});
    }
    m_mounted = false;
}

void FaultyVolume::addRule(const QStringList &fields)
{
    // Each change rewrites the whole list, not just the new line.
    m_rules.append(fields.join(QLatin1Char('\t')));
    writeRules();
}

void FaultyVolume::writeRules()
{
    // Replaced as a whole, so that the program never reads half a rule.
    QSaveFile file(m_rulesFile);
    // qFatal stops the test run rather than letting it continue with rules the program never
    // received.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("faultyfs rules cannot be written: %s", qPrintable(file.errorString()));
    for (const QString &rule : std::as_const(m_rules))
        file.write(rule.toUtf8() + '\n');
    if (!file.commit())
        qFatal("faultyfs rules cannot be written: %s", qPrintable(file.errorString()));
}

TmpfsVolume::TmpfsVolume(qint64 bytes)
{
    // Root is checked before any folder is made, so non-root runs skip at once.
    if (::geteuid() != 0) {
        m_why = QStringLiteral("mounting a tmpfs needs root");
        return;
    }
    m_mount = m_dir.filePath(QStringLiteral("volume"));
    if (!m_dir.isValid() || !QDir().mkpath(m_mount)) {
        m_why = QStringLiteral("no temporary folder for the volume");
        return;
    }
    // For example, bytes = 1048576 gives "size=1048576,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tarnel-test", QFile::encodeName(m_mount).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_why = QStringLiteral("mount -t tmpfs failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

TmpfsVolume::~TmpfsVolume()
{
    if (!m_mounted)
        return;
    const QByteArray mount = QFile::encodeName(m_mount);
    // Still in use (a file left open by the code under test): detached now, freed when closed.
    if (::umount2(mount.constData(), 0) != 0)
        ::umount2(mount.constData(), MNT_DETACH);
}

QString TmpfsVolume::filePath(const QString &relative) const
{
    return under(m_mount, relative);
}

} // namespace TestVolumes

namespace TestVolumes {

ImageVolume::ImageVolume(Kind kind, qint64 bytes, const QString &label)
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_why = QStringLiteral("/dev/fuse cannot be opened");
        return;
    }
    const QStringList sbin = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
    // findExecutable with explicit paths searches only /usr/sbin and /sbin.
    const QString mkfs = QStandardPaths::findExecutable(kind == Kind::Fat32 ? QStringLiteral("mkfs.vfat")
                                                                            : QStringLiteral("mkfs.exfat"),
                                                        sbin);
    // fusefat is looked up on PATH; the exFAT FUSE program only in the sbin folders.
    const QString fuse = kind == Kind::Fat32 ? QStandardPaths::findExecutable(QStringLiteral("fusefat"))
                                             : QStandardPaths::findExecutable(QStringLiteral("mount.exfat-fuse"), sbin);
    if (mkfs.isEmpty() || fuse.isEmpty()) {
        m_why = QStringLiteral("mkfs or the FUSE program is missing (scripts/install-deps --test)");
        return;
    }
    const QString image = m_dir.filePath(QStringLiteral("stick.img"));
    m_mount = m_dir.filePath(label);
    QFile file(image);
    // The image is sized to bytes here, before mkfs formats it.
    if (!QDir().mkpath(m_mount) || !file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
        m_why = QStringLiteral("the image could not be made");
        return;
    }
    file.close();
    const QStringList format = kind == Kind::Fat32 ? QStringList{"-F", "32", "-n", label, image}
                                                   : QStringList{"-n", label, image};
    QProcess mkfsRun;
    mkfsRun.start(mkfs, format);
    // A timeout and a nonzero exit code are both treated as failure.
    if (!mkfsRun.waitForFinished(exitWaitMs * 4) || mkfsRun.exitCode() != 0) {
        m_why = QStringLiteral("%1 failed").arg(mkfs);
        return;
    }
    // FAT32 needs neither root nor a loop device; exFAT needs both.
    if (kind == Kind::Fat32) {
        // In the foreground, as a child that the kernel ends with this process.
        Processes::prepareChild(m_fuse);
        m_fuse.setStandardOutputFile(QProcess::nullDevice());
        m_fuse.setStandardErrorFile(QProcess::nullDevice());
        m_fuse.start(fuse, {"-f", "-o", "rw+", image, m_mount});
    } else {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("an exFAT image on a loop device needs root");
            return;
        }
        QProcess losetup;
        // -f takes the first free loop device and --show prints its name, which is read below.
        losetup.start(QStringLiteral("losetup"), {"-f", "--show", image});
        if (!losetup.waitForFinished(exitWaitMs) || losetup.exitCode() != 0) {
            m_why = QStringLiteral("no loop device: %1").arg(QString::fromLocal8Bit(losetup.readAllStandardError()).trimmed());
            return;
        }
        // Kept so the destructor can detach the loop device.
        m_device = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
        // -d: in the foreground (and its debug output, left out).
        m_fuse.setStandardOutputFile(QProcess::nullDevice());
        m_fuse.setStandardErrorFile(QProcess::nullDevice());
        Processes::prepareChild(m_fuse);
        m_fuse.start(fuse, {"-d", m_device, m_mount});
    }
    // A wall-clock deadline polled every 50 ms. On failure the child is left running here; the
    // destructor ends it.
    const QDateTime until = QDateTime::currentDateTime().addMSecs(mountWaitMs);
    while (QDateTime::currentDateTime() < until && m_fuse.state() != QProcess::NotRunning) {
        if (isMountPoint(m_mount)) {
            m_mounted = true;
            return;
        }
        QThread::msleep(50);
    }
    m_why = QStringLiteral("%1 did not mount the image").arg(fuse);
}

ImageVolume::~ImageVolume()
{
    // The unmount comes first, then the FUSE program is stopped, and only after that is the loop
    // device it held detached.
    if (m_mounted)
        QProcess::execute(QStringLiteral("fusermount"), {"-u", m_mount});
    if (m_fuse.state() != QProcess::NotRunning) {
        m_fuse.terminate();
        if (!m_fuse.waitForFinished(exitWaitMs))
            m_fuse.kill();
        m_fuse.waitForFinished(exitWaitMs);
    }
    if (!m_device.isEmpty())
        QProcess::execute(QStringLiteral("losetup"), {"-d", m_device});
}

UDisksStandIn::UDisksStandIn(const QList<Volume> &volumes, bool withService)
{
    // Both whether the variable was set and its value are saved, so the destructor can restore it
    // exactly, including unset.
    m_hadPrevious = qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS");
    m_previous = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    m_log = m_dir.filePath(QStringLiteral("calls.log"));
    // Creates the empty log, since appendToLog opens it without O_CREAT and calls() reads it.
    QFile(m_log).open(QIODevice::WriteOnly);
    // A bus of its own, as the system bus.
    Processes::prepareChild(m_bus);
    // --print-address=1 writes the bus address to stdout as the first line, which is read below.
    m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1", "--nopidfile"});
    if (!m_bus.waitForReadyRead(mountWaitMs)) {
        m_why = QStringLiteral("dbus-daemon did not start");
        return;
    }
    const QByteArray address = m_bus.readLine().trimmed();
    // Set in this process, so clients made by the test connect to the private bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    if (!withService) {
        m_running = true;
        return;
    }
    // The python3 arguments are the script, the log, then one tab-joined volume per argument. For
    // example {"/m","vfat","S",1000,true,false} gives "/m\tvfat\tS\t1000\t1\t0".
    QStringList arguments{QStringLiteral(TARNEL_UDISKS_STANDIN_PATH), m_log};
    for (const Volume &v : volumes)
        arguments << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                         .arg(v.mountPoint, v.fileSystem, v.label)
                         .arg(v.size)
                         .arg(v.removable ? 1 : 0)
                         .arg(v.busy ? 1 : 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromLatin1(address));
    m_service.setProcessEnvironment(environment);
    m_service.setProcessChannelMode(QProcess::SeparateChannels);
    Processes::prepareChild(m_service);
    m_service.start(QStringLiteral("/usr/bin/python3"), arguments);
    const QDateTime until = QDateTime::currentDateTime().addMSecs(mountWaitMs);
    QByteArray out;
    // Output is accumulated, since "ready" may arrive split across reads.
    while (QDateTime::currentDateTime() < until && m_service.state() != QProcess::NotRunning) {
        m_service.waitForReadyRead(100);
        out += m_service.readAllStandardOutput();
        if (out.contains("ready")) {
            m_running = true;
            return;
        }
    }
    m_why = QStringLiteral("the udisks2 stand-in did not start: %1")
                .arg(QString::fromLocal8Bit(m_service.readAllStandardError()));
}

UDisksStandIn::~UDisksStandIn()
{
    // The service is ended before the bus it is connected to.
    for (QProcess *p : {&m_service, &m_bus}) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(exitWaitMs))
                p->kill();
            p->waitForFinished(exitWaitMs);
        }
    }
    if (m_hadPrevious)
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_previous);
    else
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

void UDisksStandIn::appendToLog(const QString &log, const QByteArray &line)
{
    const int fd = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        const QByteArray text = line + '\n';
        [[maybe_unused]] const ssize_t n = ::write(fd, text.constData(), size_t(text.size()));
        ::close(fd);
    }
}

QStringList UDisksStandIn::calls() const
{
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // As in operations(): the trailing empty piece is dropped, and an unreadable log gives an
    // empty list.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace TestVolumes
