// The misbehaving volumes other suites rely on: faultyfs passes a folder through unchanged until told
// otherwise, then fails reads or writes past an offset, fails chosen operations, stalls them until
// lifted and still unmounts while stalled; the small tmpfs fills up with ENOSPC.

#include "volumes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using TestVolumes::FaultyVolume;
using TestVolumes::TmpfsVolume;

// Lets the operationFails table carry a callable in each row, so that QFETCH can hand that row's
// action back to the test.
Q_DECLARE_METATYPE(std::function<int(const QString &)>)

namespace {

// A stat() in its own thread, so that the test can watch it block. The thread is left to itself: a
// call that never returns must not hang the test (the volume's unmount ends it).
class BackgroundStat
{
public:
    // The lambda captures the shared state by copy, so the thread keeps it alive even after this
    // object is gone. The path is encoded before the thread starts, so the thread never touches
    // the QString.
    explicit BackgroundStat(const QString &path)
    {
        std::thread thread([state = m_state, name = QFile::encodeName(path)] {
            struct stat st
            {
            };
            const int r = ::stat(name.constData(), &st);
            // error is stored before done, and both are sequentially consistent atomics. A reader
            // that sees done as true therefore also sees stat's outcome: 0 on success, otherwise
            // errno.
            state->error = r == 0 ? 0 : errno;
            state->done = true;
        });
        // The native handle has to be taken before detach, since a detached std::thread no longer
        // holds one; signal() uses it to aim pthread_kill at this thread.
        m_thread = thread.native_handle();
        thread.detach();
    }
    bool done() const { return m_state->done; }
    int error() const { return m_state->error; }
    // A signal with a handler, as a program's own SIGTERM handler gets it while it waits.
    void signal() const
    {
        // The zeroed sigaction has no flags, so no SA_RESTART. The empty handler makes SIGUSR2
        // break into the waiting stat instead of killing the process, and interruptedCallerGivesUp
        // expects EINTR from that.
        struct sigaction ignore
        {
        };
        ignore.sa_handler = [](int) {};
        ::sigaction(SIGUSR2, &ignore, nullptr);
        // Skips the signal once stat has returned, as the thread may then have exited.
        if (!done())
            ::pthread_kill(m_thread, SIGUSR2);
    }

private:
    struct State
    {
        std::atomic<bool> done = false;
        // Starts at -1, which no errno value takes, so it marks a result that has not arrived yet.
        std::atomic<int> error = -1;
    };
    // Shared by this object and its thread; whichever lets go last frees it.
    std::shared_ptr<State> m_state = std::make_shared<State>();
    pthread_t m_thread{};
};

// The i/251 term keeps the bytes from repeating every 256. For example, byte 256 is (256*131 + 1)
// & 0xff = 1 while byte 0 is 0. A chunk read from the wrong offset therefore fails the comparison.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xff);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only if the open succeeds and every byte goes out in one write; QFile closes the file
    // when it goes out of scope.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // Gives an empty array when the open fails, which every comparison here against non-empty
    // content still catches.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int openFd(const QString &path, int flags)
{
    // The 0644 mode only matters when flags include O_CREAT. Returns -1 with errno set on failure,
    // as ::open does.
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644);
}

} // namespace

// Skips rather than fails when the volume could not be mounted, using the volume's own reason as
// the message. The macro is a bare if, so it must stand as a statement of its own.
#define MOUNT_OR_SKIP(volume)                                                                                \
    if (!(volume).mounted())                                                                                 \
    QSKIP(qPrintable((volume).why()))

class TestVolumesTest : public QObject
{
    Q_OBJECT

private slots:
    void passesOperationsThrough()
    {
        FaultyVolume volume;
        MOUNT_OR_SKIP(volume);
        QVERIFY(QDir().mkpath(volume.filePath("d")));
        const QByteArray bytes = pattern(300000);
        const QString first = volume.filePath("d/a.mp4");
        // O_EXCL makes the create fail if a file of that name already exists, so the write starts
        // from an empty file.
        const int fd = openFd(first, O_WRONLY | O_CREAT | O_EXCL);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), bytes.size()), ssize_t(bytes.size()));
        QCOMPARE(::fsync(fd), 0);
        QCOMPARE(::close(fd), 0);
        QCOMPARE(::rename(QFile::encodeName(first).constData(),
                          QFile::encodeName(volume.filePath("d/b.mp4")).constData()),
                 0);
        QCOMPARE(::chmod(QFile::encodeName(volume.filePath("d/b.mp4")).constData(), 0600), 0);
        // Sets access and modification time to the same second, which the check on behind.st_mtim
        // reads back from the backing folder.
        const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(volume.filePath("d/b.mp4")).constData(), times, 0),
                 0);

        // What the mount shows is the backing folder, inode numbers included.
        const QString backed = volume.backingPath() + "/d/b.mp4";
        QCOMPARE(readFile(backed), bytes);
        QCOMPARE(QDir(volume.filePath("d")).entryList(QDir::Files), QStringList{"b.mp4"});
        struct stat seen
        {
        }, behind{};
        QCOMPARE(::stat(QFile::encodeName(volume.filePath("d/b.mp4")).constData(), &seen), 0);
        QCOMPARE(::stat(QFile::encodeName(backed).constData(), &behind), 0);
        QCOMPARE(seen.st_ino, behind.st_ino);
        QCOMPARE(behind.st_mode & 07777, mode_t(0600));
        QCOMPARE(behind.st_mtim.tv_sec, time_t(1000000000));
        struct statvfs space
        {
        };
        QCOMPARE(::statvfs(QFile::encodeName(volume.path()).constData(), &space), 0);
        QVERIFY(space.f_blocks > 0);

        // Extended attributes pass through where the backing folder keeps them.
        const QByteArray mounted = QFile::encodeName(volume.filePath("d/b.mp4"));
        // If the backing file system refuses user attributes, setxattr fails and the check is
        // skipped rather than failed. The value is two bytes with no terminator; the zeroed buffer
        // ends the string after them.
        if (::setxattr(mounted.constData(), "user.test", "v1", 2, 0) == 0) {
            char value[8] = {};
            QCOMPARE(::getxattr(QFile::encodeName(backed).constData(), "user.test", value, sizeof value),
                     ssize_t(2));
            QCOMPARE(QByteArray(value), QByteArray("v1"));
        }

        // The log shows the order of what happened: the flush came before the rename.
        const QStringList ops = volume.operations();
        // Log entries are the operation name and mount-relative paths, joined by tabs.
        const qsizetype flushed = ops.indexOf("fsync\t/d/a.mp4");
        const qsizetype renamed = ops.indexOf("rename\t/d/a.mp4\t/d/b.mp4");
        QVERIFY2(flushed >= 0 && renamed > flushed, qPrintable(ops.join(" | ")));
        volume.clearOperations();
        QVERIFY(!volume.operations().contains("rename\t/d/a.mp4\t/d/b.mp4"));

        QVERIFY(QFile::remove(volume.filePath("d/b.mp4")));
        QVERIFY(QDir().rmdir(volume.filePath("d")));
        // The remove and rmdir went through to the backing folder, so it is left empty.
        QVERIFY(QDir(volume.backingPath()).isEmpty());
    }

    void readsFailPastOffset()
    {
        FaultyVolume volume;
        MOUNT_OR_SKIP(volume);
        const QByteArray bytes = pattern(100000);
        QVERIFY(QDir().mkpath(volume.backingPath() + "/disc"));
        // Both files are written straight into the backing folder, past the mount, so only the
        // rule stands between them and a reader.
        QVERIFY(writeFile(volume.backingPath() + "/disc/film.mkv", bytes));
        QVERIFY(writeFile(volume.backingPath() + "/disc/other.mkv", bytes));
        // Only film.mkv gets the rule; other.mkv holds the same bytes and shows the rule is tied
        // to its path.
        volume.failReads("/disc/film.mkv", 40000);

        const int fd = openFd(volume.filePath("disc/film.mkv"), O_RDONLY);
        QVERIFY(fd >= 0);
        QByteArray buffer(100000, '\0');
        // This read ends exactly at offset 40000, so it lies wholly before it and completes.
        QCOMPARE(::pread(fd, buffer.data(), 40000, 0), ssize_t(40000));
        QCOMPARE(buffer.left(40000), bytes.left(40000));
        // A read that crosses the offset gets the bytes before it, the next one the error.
        QCOMPARE(::pread(fd, buffer.data(), 8192, 36000), ssize_t(4000));
        // From 36000, 8192 bytes would reach 44192, but only 40000 - 36000 = 4000 come back.
        QCOMPARE(buffer.left(4000), bytes.mid(36000, 4000));
        // Cleared so that the check sees the errno this call sets, not an older one.
        errno = 0;
        QCOMPARE(::pread(fd, buffer.data(), 100, 40000), ssize_t(-1));
        QCOMPARE(errno, EIO);
        // Reads far past the offset fail as well, not only the first one that reaches it.
        QCOMPARE(::pread(fd, buffer.data(), 100, 90000), ssize_t(-1));
        QCOMPARE(errno, EIO);
        ::close(fd);

        QCOMPARE(readFile(volume.filePath("disc/other.mkv")), bytes);
        volume.clearRules();
        // Once clearRules has run, a fresh open reads the whole file again.
        QCOMPARE(readFile(volume.filePath("disc/film.mkv")), bytes);
    }

    void writesFailPastOffset_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("full") << ENOSPC;
        QTest::newRow("size limit") << EFBIG;
        QTest::newRow("broken") << EIO;
    }
    void writesFailPastOffset()
    {
        QFETCH(int, error);
        FaultyVolume volume;
        MOUNT_OR_SKIP(volume);
        QVERIFY(QDir().mkpath(volume.filePath("out")));
        // The rule is set on a folder and covers files inside it, with the row's errno as the
        // failure.
        volume.failWrites("/out", 10000, error);

        const QByteArray bytes = pattern(8000);
        const int fd = openFd(volume.filePath("out/.part.mp4"), O_WRONLY | O_CREAT);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), 8000), ssize_t(8000));
        // The first write ended at 8000. This one asks for 4000 more, but only 2000 fit below
        // 10000; the next write, at 10000, gets the error.
        QCOMPARE(::write(fd, bytes.constData(), 4000), ssize_t(2000));
        errno = 0;
        QCOMPARE(::write(fd, bytes.constData(), 1), ssize_t(-1));
        QCOMPARE(errno, error);
        ::close(fd);
        // The short write reached the backing file, and nothing past the offset did.
        QCOMPARE(QFileInfo(volume.backingPath() + "/out/.part.mp4").size(), qint64(10000));
        // Outside the folder, writes go on.
        QVERIFY(writeFile(volume.filePath("elsewhere.mp4"), pattern(20000)));
    }

    void operationFails_data()
    {
        using Act = std::function<int(const QString &)>;
        // Each row names the operation the way the volume's rules and log name it, the errno to
        // expect, and an action that returns its call's result.
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("error");
        QTest::addColumn<Act>("act");
        QTest::newRow("fsync") << "fsync" << EIO << Act([](const QString &root) {
            const int fd = openFd(root + "/f/a", O_WRONLY);
            const int r = ::fsync(fd);
            // errno is saved across close, because close may change it and the test checks errno
            // after the action returns.
            const int e = errno;
            ::close(fd);
            errno = e;
            return r;
        });
        QTest::newRow("rename") << "rename" << EXDEV << Act([](const QString &root) {
            return ::rename(QFile::encodeName(root + "/f/a").constData(),
                            QFile::encodeName(root + "/f/b").constData());
        });
        QTest::newRow("open") << "open" << EACCES << Act([](const QString &root) {
            const int fd = openFd(root + "/f/a", O_RDONLY);
            if (fd >= 0)
                ::close(fd);
            // Returns the descriptor, already closed, since the test only needs to know it was
            // non-negative.
            return fd;
        });
        QTest::newRow("unlink") << "unlink" << EROFS << Act([](const QString &root) {
            return ::unlink(QFile::encodeName(root + "/f/a").constData());
        });
        // stat reaches the volume as getattr, so the rule is named after that operation and not
        // after the call.
        QTest::newRow("stat") << "getattr" << ENOTCONN << Act([](const QString &root) {
            struct stat st
            {
            };
            return ::stat(QFile::encodeName(root + "/f/a").constData(), &st);
        });
    }
    void operationFails()
    {
        QFETCH(QString, op);
        QFETCH(int, error);
        QFETCH(std::function<int(const QString &)>, act);
        FaultyVolume volume;
        MOUNT_OR_SKIP(volume);
        QVERIFY(QDir().mkpath(volume.backingPath() + "/f"));
        QVERIFY(writeFile(volume.backingPath() + "/f/a", "kept"));
        volume.fail(op, "/f", error);
        errno = 0;
        QCOMPARE(act(volume.path()), -1);
        QCOMPARE(errno, error);
        // The failed operation left the backing file's content as it was.
        QCOMPARE(readFile(volume.backingPath() + "/f/a"), QByteArray("kept"));
        volume.clearRules();
        // With the rule gone the same action succeeds. This may use up f/a, which is fine because
        // each row gets a fresh volume.
        QVERIFY(act(volume.path()) >= 0);
    }

    void stallHoldsOnlyItsPathUntilLifted()
    {
        FaultyVolume volume;
        MOUNT_OR_SKIP(volume);
        QVERIFY(QDir().mkpath(volume.backingPath() + "/share"));
        QVERIFY(QDir().mkpath(volume.backingPath() + "/local"));
        QVERIFY(writeFile(volume.backingPath() + "/share/a", "a"));
        QVERIFY(writeFile(volume.backingPath() + "/local/b", "b"));
        // Known to the kernel before the stall: a first look-up would wait for the stalled sibling's.
        QVERIFY(QFileInfo::exists(volume.filePath("local/b")));
        QVERIFY(QFileInfo::exists(volume.filePath("share")));
        // The stall is bound to /share, so calls under /local still pass.
        volume.stall("/share");

        BackgroundStat stalled(volume.filePath("share/a"));
        // A call that has not finished after 300 ms is taken as held by the stall.
        QTest::qWait(300);
        QVERIFY(!stalled.done());
        // One waiting operation holds up no other.
        BackgroundStat free(volume.filePath("local/b"));
        QTRY_VERIFY_WITH_TIMEOUT(free.done(), 5000);
        QCOMPARE(free.error(), 0);
        // The stalled call is still waiting after the other one finished, so the stall lasts until
        // it is lifted.
        QVERIFY(!stalled.done());

        volume.unstall();
        QTRY_VERIFY_WITH_TIMEOUT(stalled.done(), 5000);
        QCOMPARE(stalled.error(), 0);
    }

    void interruptedCallerGivesUp()
    {
        FaultyVolume volume;
        MOUNT_OR_SKIP(volume);
        QVERIFY(writeFile(volume.backingPath() + "/a", "a"));
        // With no path given, the stall holds every operation on the volume.
        volume.stall();
        BackgroundStat stalled(volume.filePath("a"));
        QTest::qWait(200);
        QVERIFY(!stalled.done());
        stalled.signal();
        QTRY_VERIFY_WITH_TIMEOUT(stalled.done(), 5000);
        QCOMPARE(stalled.error(), EINTR);
        // The volume lives on.
        volume.unstall();
        // After the interrupted call and unstall, reads through the mount work again.
        QCOMPARE(readFile(volume.filePath("a")), QByteArray("a"));
    }

    void timedStallAndDelayEndByThemselves()
    {
        FaultyVolume volume;
        MOUNT_OR_SKIP(volume);
        QVERIFY(writeFile(volume.backingPath() + "/a", "a"));
        QElapsedTimer clock;
        clock.start();
        // The clock started before the stall was set, so 650 leaves 50 ms of slack below the 700
        // ms the stall lasts.
        volume.stallFor(700ms);
        BackgroundStat stalled(volume.filePath("a"));
        QTRY_VERIFY_WITH_TIMEOUT(stalled.done(), 10000);
        QCOMPARE(stalled.error(), 0);
        QVERIFY2(clock.elapsed() >= 650, qPrintable(QString::number(clock.elapsed())));

        volume.clearRules();
        // The delay slows fsync under every path by 400 ms but still lets it succeed; the check
        // allows 50 ms of slack.
        volume.delay("fsync", "/", 400ms);
        const int fd = openFd(volume.filePath("a"), O_WRONLY);
        QVERIFY(fd >= 0);
        clock.restart();
        QCOMPARE(::fsync(fd), 0);
        QVERIFY2(clock.elapsed() >= 350, qPrintable(QString::number(clock.elapsed())));
        ::close(fd);
    }

    void unmountsWhileStalled()
    {
        FaultyVolume volume;
        MOUNT_OR_SKIP(volume);
        QVERIFY(writeFile(volume.backingPath() + "/a", "kept"));
        volume.stall();
        BackgroundStat stalled(volume.filePath("a"));
        QTest::qWait(200);
        QVERIFY(!stalled.done());

        QElapsedTimer clock;
        clock.start();
        // Must return within ten seconds even though a call is still held inside the volume.
        volume.unmount();
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!TestVolumes::isMountPoint(volume.path()));
        // The waiting call ends with an error rather than waiting for ever.
        QTRY_VERIFY_WITH_TIMEOUT(stalled.done(), 5000);
        // Only some error is required, since the exact errno a dropped mount gives is not fixed
        // here.
        QVERIFY(stalled.error() != 0);
        QCOMPARE(readFile(volume.backingPath() + "/a"), QByteArray("kept"));
    }

    void passesForAnotherFileSystem()
    {
        // The name given to the constructor should show up as the mount's file system type.
        FaultyVolume volume(QStringLiteral("fusefat"));
        MOUNT_OR_SKIP(volume);
        QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
        QVERIFY(mountInfo.open(QIODevice::ReadOnly));
        const QByteArray table = mountInfo.readAll();
        // mountinfo fields are space-separated, so padding the path with spaces avoids matching a
        // longer path that starts the same way.
        const QByteArray where = " " + QFile::encodeName(volume.path()) + " ";
        const qsizetype at = table.indexOf(where);
        QVERIFY(at >= 0);
        const QByteArray line = table.mid(at, table.indexOf('\n', at) - at);
        // The type follows the " - " separator, and a FUSE mount lists it as fuse. plus the name.
        QVERIFY2(line.contains(" - fuse.fusefat "), line.constData());
    }

    void tmpfsFillsUp()
    {
        TmpfsVolume volume(1024 * 1024);
        MOUNT_OR_SKIP(volume);
        const int fd = openFd(volume.filePath("big"), O_WRONLY | O_CREAT);
        QVERIFY(fd >= 0);
        const QByteArray chunk = pattern(64 * 1024);
        qint64 written = 0;
        ssize_t n = 0;
        errno = 0;
        // The 4 MiB cap stops the loop if the volume never fills. The loop also ends when write
        // returns 0 or -1.
        while (written < 4 * 1024 * 1024 && (n = ::write(fd, chunk.constData(), chunk.size())) > 0)
            written += n;
        // errno is taken before close can change it.
        const int error = errno;
        ::close(fd);
        QCOMPARE(n, ssize_t(-1));
        QCOMPARE(error, ENOSPC);
        // The volume must take more than half its size before ENOSPC, and never more than the
        // whole 1 MiB.
        QVERIFY(written > 512 * 1024 && written <= 1024 * 1024);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestVolumesTest)
#include "tst_testvolumes.moc"
