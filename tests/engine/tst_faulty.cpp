// Volumes that misbehave (faultyfs): a source whose reads fail half way, an output folder that stops
// answering, a slow flush. The window never waits on them: its main thread keeps turning, "Остановить"
// ends the job at once, and quitting is bounded; the output is flushed before it takes its name.

#include "conversionrun.h"
#include "enginetesting.h"
#include "files.h"
#include "outputrecord.h"
#include "volumes.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

using namespace EngineTesting;
using namespace std::chrono_literals;

namespace {

constexpr int slowMachineMs = 120000;

// The main thread's state letter in /proc ('D': waiting in the kernel, as on a stalled volume).
char mainThreadState()
{
    QFile f(QStringLiteral("/proc/self/task/%1/stat").arg(::getpid()));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = f.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

// How the main thread fares while it is watched: the longest gap between two turns of its event
// loop (a 10 ms timer that notes how late each tick comes), and the longest run of samples (every
// 2 ms, by a thread of its own) that found it waiting in the kernel. A single sample may catch a
// page fault; a wait on a stalled volume lasts as long as the stall.
class Responsiveness : public QObject
{
public:
    Responsiveness()
    {
        m_sampler = std::thread([this] {
            while (!m_done) {
                if (mainThreadState() == 'D')
                    m_waits = qMax<int>(m_waits, ++m_streak);
                else
                    m_streak = 0;
                std::this_thread::sleep_for(2ms);
            }
        });
        m_clock.start();
        m_last = m_clock.elapsed();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start();
    }
    ~Responsiveness() override
    {
        m_done = true;
        m_sampler.join();
    }
    qint64 longestGapMs() const { return m_longest; }
    int kernelWaits() const { return m_waits; }

    // Never held on a volume, and no gap over 100 ms. On a machine whose load passes its cores the
    // scheduler alone delays the timer by that much (measured: 103-123 ms at load 50 on 8 cores):
    // there the bound is 1 s, which any wait on a stalled volume (10 s) still breaks.
    bool responsive(QString *why) const
    {
        double load[1] = {0};
        ::getloadavg(load, 1);
        const qint64 bound = load[0] > QThread::idealThreadCount() ? 1000 : 100;
        *why = QStringLiteral("longest gap %1 ms (bound %2 ms at load %3), %4 samples in a row in the kernel")
                   .arg(m_longest)
                   .arg(bound)
                   .arg(load[0])
                   .arg(m_waits);
        if (m_longest > 100)
            qWarning("%s", qPrintable(*why));
        return m_waits < 25 && m_longest <= bound;
    }

private:
    std::thread m_sampler;
    std::atomic_bool m_done{false};
    std::atomic_int m_waits{0};
    int m_streak = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace

class FaultyTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ToolFolder> m_tools;
    QTemporaryDir m_media;
    QString m_video; // 4 s, picture and sound

private slots:
    void initTestCase()
    {
        m_tools = std::make_unique<ToolFolder>();
        m_tools->useRealFfmpeg();
        m_video = m_media.filePath("video.mkv");
        QVERIFY(makeVideo(m_video, 4, 320, 240));
    }
    void cleanupTestCase() { m_tools.reset(); }

    // A source whose reads fail half way (a scratched disc, a failing stick): ffmpeg converts what
    // it read; the job fails, and the earlier good output stays byte for byte.
    void failingReads()
    {
        TestVolumes::FaultyVolume volume;
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        QVERIFY(QDir().mkpath(volume.backingPath() + "/src"));
        QVERIFY(QFile::copy(m_video, volume.backingPath() + "/src/Film.mkv"));
        QTemporaryDir out;
        ConversionQueue queue;
        queue.settings()->setPresetId("columbus");
        queue.settings()->setOutputDirectory(url(out.path()));
        queue.list()->add({url(volume.filePath("src/Film.mkv"))});
        QVERIFY(waitForProbes(queue));
        QVERIFY(runBatch(queue, slowMachineMs));
        QCOMPARE(queue.list()->jobList().at(0)->state(), Job::State::Done);
        const QByteArray earlier = readFile(out.filePath("Film.mp4"));

        volume.failReads("/src/Film.mkv", QFileInfo(m_video).size() / 2);
        queue.list()->clearFinished();
        queue.list()->add({url(volume.filePath("src/Film.mkv"))});
        QVERIFY(runBatch(queue, slowMachineMs));
        const Job *job = queue.list()->jobList().at(0).get();
        QCOMPARE(job->state(), Job::State::Failed);
        QCOMPARE(job->message(), QStringLiteral("ошибка чтения источника: Film.mkv"));
        QCOMPARE(entries(out.path()), QStringList{"Film.mp4"});
        QCOMPARE(readFile(out.filePath("Film.mp4")), earlier);
    }

    // The output's volume stops answering for 10 s as the job starts (its folder is checked and
    // made then): the window goes on (no gap over 100 ms), and the job is done once it answers.
    void stalledOutputVolume()
    {
        TestVolumes::FaultyVolume volume;
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        ConversionQueue queue;
        queue.settings()->setPresetId("mp3");
        queue.settings()->setOutputDirectory(url(volume.filePath("out")));
        queue.list()->add({url(m_video)});
        QVERIFY(waitForProbes(queue));
        volume.stallFor(10s, "/");
        QElapsedTimer timer;
        timer.start();
        Responsiveness probe;
        QSignalSpy ended(queue.runner(), &BatchRunner::batchFinished);
        queue.runner()->start();
        QTRY_VERIFY_WITH_TIMEOUT(timer.elapsed() > 10000, 20000);
        QString why;
        QVERIFY2(probe.responsive(&why), qPrintable(why));
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, slowMachineMs);
        const Job *job = queue.list()->jobList().at(0).get();
        QVERIFY2(job->state() == Job::State::Done, qPrintable(job->message()));
        QCOMPARE(entries(volume.backingPath() + "/out"), QStringList{"video.mp3"});
    }

    // "Остановить" while the job waits on a volume that does not answer ends it at once.
    void stopWhileStalled_data()
    {
        QTest::addColumn<bool>("stallSource"); // else the output's folder
        QTest::newRow("the source's volume") << true;
        QTest::newRow("the output's volume") << false;
    }
    void stopWhileStalled()
    {
        QFETCH(bool, stallSource);
        TestVolumes::FaultyVolume volume;
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        QVERIFY(QDir().mkpath(volume.backingPath() + "/src"));
        QVERIFY(QFile::copy(m_video, volume.backingPath() + "/src/Film.mkv"));
        QTemporaryDir out;
        ConversionQueue queue;
        queue.settings()->setPresetId("mp3");
        queue.settings()->setOutputDirectory(url(stallSource ? out.path() : volume.filePath("out")));
        queue.list()->add({url(stallSource ? volume.filePath("src/Film.mkv") : m_video)});
        QVERIFY(waitForProbes(queue));
        volume.stall("/");
        Responsiveness probe;
        QSignalSpy ended(queue.runner(), &BatchRunner::batchFinished);
        queue.runner()->start();
        QTest::qWait(1500);
        QElapsedTimer timer;
        timer.start();
        queue.runner()->stop();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, BatchRunner::stopGraceMs + 2000);
        QVERIFY(timer.elapsed() <= BatchRunner::stopGraceMs + 1000);
        QCOMPARE(queue.list()->jobList().at(0)->state(), Job::State::Cancelled);
        QString why;
        QVERIFY2(probe.responsive(&why), qPrintable(why));
        volume.unstall();
        QTRY_COMPARE_WITH_TIMEOUT(entries(volume.backingPath() + "/out"), QStringList(), 10000);
        QCOMPARE(entries(out.path()), QStringList());
    }

    // Quitting while ffmpeg writes to a volume that has stopped answering takes a few seconds at
    // most; the hidden file is left for a later run to sweep.
    void quitWhileStalled()
    {
        TestVolumes::FaultyVolume volume;
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        const QString source = m_media.filePath("long.mkv");
        QVERIFY(makeVideo(source, 30, 320, 240));
        auto queue = std::make_unique<ConversionQueue>();
        queue->settings()->setPresetId("mp4_1080");
        queue->settings()->setOutputDirectory(url(volume.filePath("out")));
        queue->list()->add({url(source)});
        QVERIFY(waitForProbes(*queue));
        queue->runner()->start();
        const Job *job = queue->list()->jobList().at(0).get();
        QTRY_VERIFY_WITH_TIMEOUT(job->progress() > 0, slowMachineMs);
        volume.stall("/");
        QTest::qWait(500);
        QElapsedTimer timer;
        timer.start();
        queue.reset();
        QVERIFY2(timer.elapsed() < 6000, qPrintable(QString::number(timer.elapsed())));
        volume.unstall();
    }

    // The output is flushed before it takes its name, and its folder after; a slow flush (a
    // stick) shows on the row meanwhile.
    void flushOrder()
    {
        TestVolumes::FaultyVolume volume;
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        volume.delay("fsync", "/", 2s);
        ConversionQueue queue;
        queue.settings()->setPresetId("mp3");
        queue.settings()->setOutputDirectory(url(volume.filePath("out")));
        queue.list()->add({url(m_video)});
        QVERIFY(waitForProbes(queue));
        Responsiveness probe;
        QVERIFY(runBatch(queue, slowMachineMs));
        QCOMPARE(queue.list()->jobList().at(0)->state(), Job::State::Done);
        QString why;
        QVERIFY2(probe.responsive(&why), qPrintable(why));
        const QStringList ops = volume.operations();
        qsizetype fsync = -1;
        qsizetype rename = -1;
        qsizetype fsyncdir = -1;
        for (qsizetype i = 0; i < ops.size(); ++i) {
            const QStringList f = ops.at(i).split('\t');
            if (f.at(0) == "fsync" && f.value(1).startsWith("/out/.tarnel-"))
                fsync = i;
            else if (f.at(0) == "rename" && f.value(2) == "/out/video.mp3")
                rename = i;
            else if (f.at(0) == "fsyncdir" && f.value(1) == "/out" && rename >= 0)
                fsyncdir = i;
        }
        QVERIFY2(fsync >= 0 && rename > fsync && fsyncdir > rename, qPrintable(ops.join('\n')));
    }

    // A power cut at the moment the row turns «Готово» keeps only what was flushed by then: the
    // volume's operations up to that moment, replayed by that rule (a file's data and attributes
    // last from its flush, a name from its folder's flush after it), must hold the output under
    // its name with its data and the record of whose it is: the attribute flushed with the file,
    // or, where the volume keeps none (FAT), the folder's record flushed and named before the
    // folder's flush. What a second run in a new window needs is then there: it replaces that
    // output, and the folder holds one.
    void powerCutAfterDone_data()
    {
        QTest::addColumn<bool>("fat");
        QTest::newRow("attributes") << false;
        QTest::newRow("fat") << true;
    }
    void powerCutAfterDone()
    {
        QFETCH(bool, fat);
        TestVolumes::FaultyVolume volume(fat ? QStringLiteral("fusefat") : QStringLiteral("faultyfs"));
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        if (fat)
            volume.fail("setxattr", "/", EOPNOTSUPP);
        const QString out = volume.filePath("out");
        const auto run = [&](QStringList *opsAtDone) {
            ConversionQueue queue;
            queue.settings()->setPresetId("mp3");
            queue.settings()->setOutputDirectory(url(out));
            queue.list()->add({url(m_video)});
            const Job *job = queue.list()->jobList().at(0).get();
            connect(job, &Job::stateChanged, this, [&, job] {
                if (job->state() == Job::State::Done && opsAtDone)
                    *opsAtDone = volume.operations();
            });
            return runBatch(queue, slowMachineMs) && job->state() == Job::State::Done
                       ? queue.runner()->log()
                       : QStringList{job->message()};
        };
        QStringList ops;
        QCOMPARE(run(&ops), QStringList{"✓ video.mkv → video.mp3"});

        // The replay: per path, whether its data (with attributes) and its name would survive.
        QHash<QString, bool> data;
        QHash<QString, bool> attribute; // set before the flush that made the data last
        QHash<QString, bool> attributeSet;
        QHash<QString, bool> name;
        for (const QString &op : ops) {
            const QStringList f = op.split('\t');
            const QString what = f.at(0);
            const QString path = f.value(1);
            if (what == "create" || what == "mknod" || what == "mkdir") {
                name[path] = false;
                data[path] = false;
            } else if (what == "write" || what == "truncate") {
                data[path] = false;
            } else if (what == "setxattr") {
                attributeSet[path] = true;
            } else if (what == "fsync") {
                data[path] = true;
                attribute[path] = attributeSet.value(path);
            } else if (what == "rename") {
                const QString to = f.value(2);
                data[to] = data.take(path);
                attribute[to] = attribute.take(path);
                attributeSet[to] = attributeSet.take(path);
                name[to] = false;
            } else if (what == "fsyncdir") {
                for (auto it = name.begin(); it != name.end(); ++it)
                    if (it.key().section('/', 0, -2) == path)
                        it.value() = true;
            }
        }
        const QString output = "/out/video.mp3";
        QVERIFY2(name.value(output) && data.value(output), qPrintable(ops.join('\n')));
        if (fat) {
            const QString record = QStringLiteral("/out/") + OutputRecord::folderFileName;
            QVERIFY2(name.value(record) && data.value(record), qPrintable(ops.join('\n')));
            QVERIFY(QFile::exists(volume.backingPath() + "/out/" + OutputRecord::folderFileName));
        } else {
            QVERIFY2(attribute.value(output), qPrintable(ops.join('\n')));
        }

        QCOMPARE(run(nullptr), QStringList{"✓ video.mkv → video.mp3"});
        QStringList mp3;
        for (const QString &n : entries(volume.backingPath() + "/out"))
            if (n.endsWith(".mp3"))
                mp3.append(n);
        QCOMPARE(mp3, QStringList{"video.mp3"});
    }

    // Causes told right while ffmpeg works: the source's volume unplugged is told as gone, not as a
    // file that changed; the output folder renamed meanwhile is told as such, and nothing is written
    // into it under a name (the hidden file goes with its private folder).
    void causesWhileConverting_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("source volume unplugged") << "unplugged";
        QTest::newRow("output folder renamed") << "renamed";
    }
    void causesWhileConverting()
    {
        QFETCH(QString, kind);
        TestVolumes::FaultyVolume volume;
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        QVERIFY(QDir().mkpath(volume.backingPath() + "/src"));
        QVERIFY(QFile::copy(m_video, volume.backingPath() + "/src/Film.mkv"));
        QTemporaryDir work;
        const QString out = work.filePath("out");
        QVERIFY(QDir().mkpath(out));
        ToolFolder tools;
        tools.setScript("sleep 2\nput converted");
        ConversionQueue queue;
        queue.settings()->setPresetId("mp4_720");
        queue.settings()->setOutputDirectory(url(out));
        queue.list()->add({url(kind == "unplugged" ? volume.filePath("src/Film.mkv") : m_video)});
        QVERIFY(waitForProbes(queue));
        QSignalSpy ended(queue.runner(), &BatchRunner::batchFinished);
        queue.runner()->start();
        const Job *job = queue.list()->jobList().at(0).get();
        QTRY_VERIFY_WITH_TIMEOUT(job->state() == Job::State::Running, slowMachineMs);
        if (kind == "unplugged")
            volume.unmount();
        else
            QVERIFY(QDir().rename(out, work.filePath("renamed")));
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, slowMachineMs);
        QCOMPARE(job->state(), Job::State::Failed);
        if (kind == "unplugged") {
            QCOMPARE(job->message(), ConversionRun::sourceGoneText("Film.mkv"));
            QCOMPARE(entries(out), QStringList());
        } else {
            QCOMPARE(job->message(), ConversionRun::folderGoneText("out"));
            QCOMPARE(entries(work.filePath("renamed")), QStringList());
        }
    }

    // A failed flush of the output's folder (EIO) is a failure with its cause, not «Готово»; the
    // output that could not be kept under its name is not left there.
    void folderFlushFails()
    {
        TestVolumes::FaultyVolume volume;
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        volume.fail("fsyncdir", "/out", EIO);
        QVERIFY(QDir().mkpath(volume.backingPath() + "/out"));
        ConversionQueue queue;
        queue.settings()->setPresetId("mp3");
        queue.settings()->setOutputDirectory(url(volume.filePath("out")));
        queue.list()->add({url(m_video)});
        QVERIFY(runBatch(queue, slowMachineMs));
        const Job *job = queue.list()->jobList().at(0).get();
        QCOMPARE(job->state(), Job::State::Failed);
        QCOMPARE(job->message(), "не сохранить файл: " + Files::errorText(EIO));
        QCOMPARE(entries(volume.backingPath() + "/out"), QStringList());
    }
};

QTEST_MAIN(FaultyTest)
#include "tst_faulty.moc"
