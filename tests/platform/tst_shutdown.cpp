#include "process.h"
#include "scheduling.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>

// What happens to background work when the application object goes away: it must be over by
// then, or a worker meets a half-destroyed program (seen as heap corruption at exit).
class Shutdown : public QObject
{
    Q_OBJECT

private slots:
    void destroyingTheApplicationStopsBackgroundWork()
    {
        int argc = 1;
        char name[] = "tst_shutdown";
        char *argv[] = {name, nullptr};
        auto app = std::make_unique<QCoreApplication>(argc, argv);

        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());

        struct Shared
        {
            std::atomic_int started{0};
            std::atomic_int ended{0};
            std::atomic_int abandoned{0};
        };
        auto shared = std::make_shared<Shared>();

        // More long tasks than the pool has threads: some run (each with a child that would
        // sleep for a minute), the rest wait in the queue.
        const int threads = Scheduling::pool().maxThreadCount();
        const int tasks = threads + 4;
        for (int i = 0; i < tasks; ++i) {
            const QString marker = scratch.filePath(QStringLiteral("child-%1").arg(i));
            Scheduling::inBackground([shared, marker] {
                ++shared->started;
                const ProcessResult r = Processes::run(
                    QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec sleep 60"), marker},
                    std::chrono::minutes(2));
                if (r.abandoned && r.started && !r.timedOut)
                    ++shared->abandoned;
                ++shared->ended;
            });
        }

        // Wait until every thread's child is running and has written its process id.
        QStringList markers;
        QTRY_COMPARE_WITH_TIMEOUT(shared->started.load(), threads, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                markers = QDir(scratch.path()).entryList({QStringLiteral("child-*")}, QDir::Files);
                return markers.size() == threads;
            }(),
            20000);
        QList<pid_t> children;
        for (const QString &marker : markers) {
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(scratch.filePath(marker)).size() > 0, 5000);
            QFile file(scratch.filePath(marker));
            QVERIFY(file.open(QIODevice::ReadOnly));
            children.append(pid_t(file.readAll().trimmed().toInt()));
            QVERIFY(children.last() > 0);
        }

        app.reset();

        // Everything that ran is over, each with its child killed and reaped; nothing queued ran.
        QCOMPARE(shared->started.load(), threads);
        QCOMPARE(shared->ended.load(), threads);
        QCOMPARE(shared->abandoned.load(), threads);
        for (pid_t child : children) {
            errno = 0;
            QCOMPARE(::kill(child, 0), -1);
            QCOMPARE(errno, ESRCH);
        }

        // And nothing starts afterwards: no task, no child.
        bool ran = false;
        Scheduling::inBackground([&ran] { ran = true; });
        Scheduling::pool().waitForDone();
        QVERIFY(!ran);
        const ProcessResult late = Processes::run(QStringLiteral("/bin/true"), {}, std::chrono::seconds(5));
        QVERIFY(late.abandoned);
        QVERIFY(!late.started);
    }
};

QTEST_APPLESS_MAIN(Shutdown)

#include "tst_shutdown.moc"
