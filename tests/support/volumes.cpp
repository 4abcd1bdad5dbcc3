#include "volumes.h"

#include "process.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace TestVolumes {

namespace {

constexpr int mountWaitMs = 10000;
constexpr int exitWaitMs = 5000;

// "/out", "out/" and "out" all name the entry out under the mount's root.
QString rulePath(const QString &path)
{
    Q_ASSERT(!path.contains(QLatin1Char('\t')) && !path.contains(QLatin1Char('\n')));
    QString normal = QDir::cleanPath(QLatin1Char('/') + path);
    return normal;
}

QString under(const QString &root, const QString &relative)
{
    return QDir::cleanPath(root + QLatin1Char('/') + relative);
}

} // namespace

bool isMountPoint(const QString &path)
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    return mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(" " + QFile::encodeName(path) + " ");
}

FaultyVolume::FaultyVolume(const QString &subtype)
{
    const QString program = QStringLiteral(TARNEL_FAULTYFS_PATH);
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_why = QStringLiteral("/dev/fuse cannot be opened");
        return;
    }
    if (!QFileInfo(program).isExecutable()) {
        m_why = QStringLiteral("%1 was not built").arg(program);
        return;
    }
    m_backing = m_dir.filePath(QStringLiteral("backing"));
    m_mount = m_dir.filePath(QStringLiteral("volume"));
    m_rulesFile = m_dir.filePath(QStringLiteral("rules"));
    m_logFile = m_dir.filePath(QStringLiteral("operations.log"));
    if (!m_dir.isValid() || !QDir().mkpath(m_backing) || !QDir().mkpath(m_mount)) {
        m_why = QStringLiteral("no temporary folder for the volume");
        return;
    }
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
    for (int waited = 0; waited < mountWaitMs && m_fuse.state() != QProcess::NotRunning; waited += 20) {
        if (isMountPoint(m_mount)) {
            m_mounted = true;
            return;
        }
        QThread::msleep(20);
    }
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
    addRule({QStringLiteral("stall"), op, rulePath(path)});
}

void FaultyVolume::stallFor(std::chrono::milliseconds duration, const QString &path, const QString &op)
{
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + duration.count();
    addRule({QStringLiteral("stall"), op, rulePath(path), QString::number(until)});
}

void FaultyVolume::hang(const QString &path, const QString &op)
{
    addRule({QStringLiteral("hang"), op, rulePath(path)});
}

void FaultyVolume::unstall()
{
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
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FaultyVolume::clearOperations()
{
    QFile log(m_logFile);
    if (log.exists())
        log.resize(0);
}

void FaultyVolume::unmount()
{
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
    if (m_mounted && isMountPoint(m_mount)) {
        // Left behind by a program that could not unmount: detached even if still in use.
        const QByteArray mount = QFile::encodeName(m_mount);
        if (::geteuid() == 0)
            ::umount2(mount.constData(), MNT_DETACH);
        else
            QProcess::execute(QStringLiteral("fusermount3"), {"-u", "-z", "-q", m_mount});
    }
    m_mounted = false;
}

void FaultyVolume::addRule(const QStringList &fields)
{
    m_rules.append(fields.join(QLatin1Char('\t')));
    writeRules();
}

void FaultyVolume::writeRules()
{
    // Replaced as a whole, so that the program never reads half a rule.
    QSaveFile file(m_rulesFile);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("faultyfs rules cannot be written: %s", qPrintable(file.errorString()));
    for (const QString &rule : std::as_const(m_rules))
        file.write(rule.toUtf8() + '\n');
    if (!file.commit())
        qFatal("faultyfs rules cannot be written: %s", qPrintable(file.errorString()));
}

TmpfsVolume::TmpfsVolume(qint64 bytes)
{
    if (::geteuid() != 0) {
        m_why = QStringLiteral("mounting a tmpfs needs root");
        return;
    }
    m_mount = m_dir.filePath(QStringLiteral("volume"));
    if (!m_dir.isValid() || !QDir().mkpath(m_mount)) {
        m_why = QStringLiteral("no temporary folder for the volume");
        return;
    }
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
