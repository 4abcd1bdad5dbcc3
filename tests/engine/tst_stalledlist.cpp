// The job list and a share that stops answering: adding a file from it never waits for it.
#include "files.h"
#include "joblist.h"
#include "volumes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

class StalledListTest : public QObject
{
    Q_OBJECT

private slots:
    // add() lists the file at once; the file's identity (what output naming protects) is read on
    // a volume thread and reaches the job once the share answers, while the event loop turns.
    void addDoesNotWaitForTheShare()
    {
        TestVolumes::FaultyVolume volume;
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        QVERIFY(QDir().mkpath(volume.backingPath() + "/src"));
        QFile file(volume.backingPath() + "/src/Film.mkv");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        const QString path = volume.filePath("src/Film.mkv");
        QVERIFY(QFileInfo(volume.filePath("src")).isDir()); // looked up before the stall

        JobList list;
        // Lifts itself after a minute: an add that waits on the share would return only then.
        volume.stallFor(60s, "/src/Film.mkv");
        QElapsedTimer added;
        added.start();
        list.add({QUrl::fromLocalFile(path)});
        QVERIFY2(added.elapsed() < 30000, "add waited for the share");
        QCOMPARE(list.count(), 1);
        const Job *job = list.jobList().at(0).get();
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
        tick.start(20);
        QTRY_VERIFY(ticks >= 10);
        QTRY_VERIFY(volume.operations().contains("getattr\t/src/Film.mkv"));
        QVERIFY(!job->sourceFile());

        volume.unstall();
        QTRY_VERIFY(job->sourceFile().has_value());
        QCOMPARE(*job->sourceFile(), *Files::identity(QFile::encodeName(path)));
    }
};

QTEST_GUILESS_MAIN(StalledListTest)
#include "tst_stalledlist.moc"
