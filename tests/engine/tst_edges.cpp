// The edges of a run's life, on real volumes that stop answering (faultyfs) and the real ffmpeg: a
// stop and the way out at each phase of a run (preparing, placing, converting, saving, moving), a
// job taken out while its output is placed, a probe that gives nothing, and the application quitting
// while a dropped folder's walk or ffmpeg waits on a volume. Nothing aborts, nothing of the user's is
// lost, the way out is bounded, and no hidden file is left that the next run does not sweep.

#include "conversionrun.h"
#include "enginetesting.h"
#include "termination.h"
#include "temporaryoutput.h"
#include "volumes.h"

#include <QMutex>
#include <QtTest>
#include <QWaitCondition>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

using namespace EngineTesting;
using namespace std::chrono_literals;

namespace {

constexpr int slowMachineMs = 120000;

// The phases of a run, in order.
// Stalled: converting, and the output's volume stops answering writes as a share mounted hard does
// (ffmpeg cannot die, not even killed, until it answers).
enum class Phase { Preparing, Placing, Converting, Stalled, Saving, Moving };

QStringList hiddenFiles(const QString &folder)
{
    QStringList hidden;
    for (const QString &name : entries(folder))
        if (TemporaryOutput::isName(QFile::encodeName(name)))
            hidden.append(name);
    return hidden;
}

// The application as a child process, for the way out as the session asks it (SIGTERM): a walk of
// `path` that waits on its volume ("walk"), or a conversion of `path` into `folder` ("convert").
// Prints "ready" once the case is set, then runs until it is told to end, and prints "ended" once
// the application object is gone (a thread still waiting in the kernel on the volume keeps the
// process itself until the volume answers: the kernel cannot end it sooner).
int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString path = QString::fromLocal8Bit(argv[3]);
    Termination::onSignal([] { QCoreApplication::quit(); });
    ConversionQueue queue;
    const auto ready = [] {
        std::printf("ready\n");
        std::fflush(stdout);
    };
    if (mode == QLatin1String("walk")) {
        queue.list()->addExpanded({url(path)});
        QTimer::singleShot(500, ready);
    } else {
        queue.settings()->setPresetId("mp4_1080");
        queue.settings()->setOutputDirectory(url(QString::fromLocal8Bit(argv[4])));
        queue.list()->add({url(path)});
        auto *watch = new QTimer(&app);
        QObject::connect(watch, &QTimer::timeout, [&queue, watch, ready] {
            const auto &jobs = queue.list()->jobList();
            if (!queue.runner()->isRunning() && jobs.at(0)->info().duration > 0)
                queue.runner()->start();
            if (jobs.at(0)->progress() > 0) {
                watch->stop();
                ready();
            }
        });
        watch->start(20);
    }
    return app.exec();
}

int quitChild(int argc, char **argv)
{
    const int status = runChild(argc, argv);
    std::printf("ended\n");
    std::fflush(stdout);
    return status;
}

} // namespace

class EdgesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ToolFolder> m_tools;
    QTemporaryDir m_media;
    QString m_video; // 4 s, picture and sound
    QString m_long;  // 30 s

    // A queue converting the faulty volume's "src/Film.mkv" into its "out" folder, where an
    // earlier output of the user's stands; a hidden leftover of an earlier run is there too.
    struct Setup
    {
        std::unique_ptr<ConversionQueue> queue;
        QByteArray earlier;
    };
    Setup prepare(TestVolumes::FaultyVolume &volume, const QString &presetId, const QString &source)
    {
        Setup s;
        QDir().mkpath(volume.backingPath() + "/src");
        QDir().mkpath(volume.backingPath() + "/out");
        QFile::copy(source, volume.backingPath() + "/src/Film.mkv");
        s.earlier = "the user's own file";
        writeFile(volume.backingPath() + "/out/Film.mp3", s.earlier);
        s.queue = std::make_unique<ConversionQueue>();
        s.queue->settings()->setPresetId(presetId);
        s.queue->settings()->setOutputDirectory(url(volume.filePath("out")));
        s.queue->list()->add({url(volume.filePath("src/Film.mkv"))});
        return s;
    }

    // Brings a run of `setup` to `phase` and holds it there (the volume stalls, or the flush is held
    // by `holdFlush`): true once it is there.
    bool reach(Phase phase, TestVolumes::FaultyVolume &volume, Setup &setup, std::atomic_bool &flushing)
    {
        ConversionQueue &queue = *setup.queue;
        // A list probe that gave nothing on a loaded machine is made again by the run itself.
        waitForProbes(queue, 30000);
        const Job *job = queue.list()->jobList().at(0).get();
        switch (phase) {
        case Phase::Preparing:
            volume.stall("/src");
            queue.runner()->start();
            QTest::qWait(1000);
            return job->state() == Job::State::Waiting;
        case Phase::Placing:
            volume.stall("/out");
            queue.runner()->start();
            QTest::qWait(1000);
            return job->state() == Job::State::Waiting;
        case Phase::Converting:
            queue.runner()->start();
            return QTest::qWaitFor([&] { return job->progress() > 0; }, slowMachineMs);
        case Phase::Stalled:
            queue.runner()->start();
            if (!QTest::qWaitFor([&] { return job->progress() > 0; }, slowMachineMs))
                return false;
            volume.hang("/out", "write");
            QTest::qWait(500);
            return true;
        case Phase::Saving:
            queue.runner()->start();
            return QTest::qWaitFor([&] { return flushing.load(); }, slowMachineMs) && job->isSaving();
        case Phase::Moving:
            volume.stall("/out", "rename");
            queue.runner()->start();
            return QTest::qWaitFor(
                [&] {
                    for (const QString &op : volume.operations())
                        if (op.startsWith("rename\t/out/.tarnel-"))
                            return true;
                    return false;
                },
                slowMachineMs);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        m_tools = std::make_unique<ToolFolder>();
        m_tools->useRealFfmpeg();
        m_video = m_media.filePath("video.mkv");
        QVERIFY(makeVideo(m_video, 4, 320, 240));
        m_long = m_media.filePath("long.mkv");
        QVERIFY(makeVideo(m_long, 30, 320, 240));
    }
    void cleanupTestCase()
    {
        ConversionRun::setFlushObserverForTesting({});
        m_tools.reset();
    }

    void phases_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("quit"); // else stop
        const QList<std::pair<const char *, Phase>> phases = {{"preparing", Phase::Preparing},
                                                              {"placing", Phase::Placing},
                                                              {"converting", Phase::Converting},
                                                              {"converting onto a stalled volume", Phase::Stalled},
                                                              {"saving", Phase::Saving},
                                                              {"moving", Phase::Moving}};
        for (const auto &[name, phase] : phases) {
            QTest::addRow("stop while %s", name) << phase << false;
            QTest::addRow("quit while %s", name) << phase << true;
        }
    }
    // A stop ends the job at once (cancelled; a move that has begun completes instead), the way out
    // is bounded; the user's earlier file stays as it was unless a complete output replaced it, and
    // once the volume answers no hidden file is left, or the next run sweeps it.
    void phases()
    {
        QFETCH(Phase, phase);
        QFETCH(bool, quit);
        TestVolumes::FaultyVolume volume;
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        QMutex lock;
        QWaitCondition release;
        bool released = false;
        std::atomic_bool flushing{false};
        if (phase == Phase::Saving)
            ConversionRun::setFlushObserverForTesting([&](const QByteArray &) {
                flushing = true;
                QMutexLocker locker(&lock);
                while (!released)
                    release.wait(&lock);
            });
        const auto letFlushGo = [&] {
            QMutexLocker locker(&lock);
            released = true;
            release.wakeAll();
        };
        const bool converting = phase == Phase::Converting || phase == Phase::Stalled;
        Setup setup = prepare(volume, converting ? "mp4_1080" : "mp3", converting ? m_long : m_video);
        QSignalSpy ended(setup.queue->runner(), &BatchRunner::batchFinished);
        QVERIFY(reach(phase, volume, setup, flushing));
        const std::shared_ptr<Job> job = setup.queue->list()->jobList().at(0);

        QElapsedTimer timer;
        timer.start();
        if (quit) {
            setup.queue.reset();
            // The longest ways out: ffmpeg that does not end (2 s + 1 s after the kill), then the
            // hidden file's removal and a saving step under way (1.5 s).
            QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
        } else {
            setup.queue->runner()->stop();
            // The batch may end within the stop itself (nothing had started yet).
            QVERIFY(ended.size() == 1 || ended.wait(phase == Phase::Moving ? 2000 : 10000) ||
                    phase == Phase::Moving);
            if (phase != Phase::Moving) {
                QCOMPARE(ended.size(), 1);
                // An ffmpeg that cannot die is let go as soon as it is seen waiting in the kernel,
                // or a second after the kill at the end of its grace period (a wait on this volume
                // shows as one only once the kill has come).
                const int bound = phase == Phase::Stalled ? ConversionRun::stopGraceMs + 4000 : 8000;
                QVERIFY2(timer.elapsed() < bound, qPrintable(QString::number(timer.elapsed())));
                QCOMPARE(job->state(), Job::State::Cancelled);
            }
        }
        letFlushGo();
        volume.clearRules();
        if (!quit && phase == Phase::Moving) {
            // The final move had begun: it completes, and the job is done.
            QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, slowMachineMs);
            QCOMPARE(job->state(), Job::State::Done);
        }
        const QString out = volume.backingPath() + "/out";
        if (phase == Phase::Moving) {
            // Quit or not, the output that had begun to take its name has it, whole.
            QTRY_VERIFY_WITH_TIMEOUT(entries(out).contains("Film (Tarnel).mp3") || entries(out).contains("Film.mp3") , 10000);
        }
        // The user's file is never touched (the new output takes another name beside it).
        QCOMPARE(readFile(out + "/Film.mp3"), setup.earlier);
        // Hidden files go once the volume answers (a placement let go of makes its file, then
        // removes it: given time to do both); one that the way out could not remove is swept by
        // the next run in that folder.
        QTest::qWait(2000);
        if (!QTest::qWaitFor([&] { return hiddenFiles(out).isEmpty(); }, 5000)) {
            QTest::qWait(int(TemporaryOutput::leftoverAgeSeconds * 1000) + 1000);
            ConversionQueue next;
            next.settings()->setPresetId("mp3");
            next.settings()->setOutputDirectory(url(volume.filePath("out")));
            next.list()->add({url(m_video)});
            waitForProbes(next, 30000);
            QVERIFY(runBatch(next, slowMachineMs));
            QTRY_COMPARE_WITH_TIMEOUT(hiddenFiles(out), QStringList(), 10000);
        }
        ConversionRun::setFlushObserverForTesting({});
        for (const QString &name : entries(out))
            if (name != "Film.mp3" && name != "video.mp3")
                QVERIFY2(name == "Film (Tarnel).mp3" && (quit ? phase == Phase::Moving : phase == Phase::Moving),
                         qPrintable(name));
        if (entries(out).contains("Film (Tarnel).mp3"))
            QVERIFY(EngineTesting::duration(probe(out + "/Film (Tarnel).mp3")) > 3);
    }

    // A job taken out of the list while its output is being placed is not converted: its departure
    // is told, and nothing says it started or finished; the next job is converted.
    void removedWhilePlacing()
    {
        TestVolumes::FaultyVolume volume;
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        QTemporaryDir local;
        const QString second = local.filePath("Second.mkv");
        QVERIFY(QFile::copy(m_video, second));
        Setup setup = prepare(volume, "mp3", m_video);
        ConversionQueue &queue = *setup.queue;
        queue.list()->add({url(second)});
        waitForProbes(queue, 30000);
        Job *first = queue.list()->jobList().at(0).get();
        Job *other = queue.list()->jobList().at(1).get();
        QStringList events;
        const auto name = [&](Job *j) { return j == first ? QStringLiteral("first") : QStringLiteral("second"); };
        BatchRunner *runner = queue.runner();
        connect(runner, &BatchRunner::jobStarted, this, [&](Job *j) { events << "started " + name(j); });
        connect(runner, &BatchRunner::jobFinished, this, [&](Job *j, Job::State s) {
            events << QStringLiteral("finished %1 %2").arg(name(j)).arg(int(s));
        });
        connect(runner, &BatchRunner::jobLeft, this, [&](Job *j) { events << "left " + name(j); });
        connect(runner, &BatchRunner::batchFinished, this, [&] { events << "batch finished"; });
        volume.stall("/out");
        runner->start();
        QTest::qWait(1000);
        QVERIFY(queue.list()->canRemove(first));
        queue.list()->remove(first);
        volume.unstall();
        QTRY_VERIFY_WITH_TIMEOUT(events.contains("batch finished"), slowMachineMs);
        QCOMPARE(events, (QStringList{"left first", "started second",
                                      QStringLiteral("finished second %1").arg(int(Job::State::Done)),
                                      "batch finished"}));
        QCOMPARE(other->state(), Job::State::Done);
        const QString out = volume.backingPath() + "/out";
        QCOMPARE(entries(out), (QStringList{"Film.mp3", "Second.mp3"}));
        QCOMPARE(readFile(out + "/Film.mp3"), setup.earlier);
    }

    // The run's own probe: one that gives nothing fails the job with its cause (never a blind
    // conversion); one that does not answer is ended by a stop at once.
    void probeGivesNothing_data()
    {
        QTest::addColumn<QByteArray>("ffprobe");
        QTest::addColumn<QString>("message");
        QTest::newRow("exits without an answer")
            << QByteArray("#!/bin/sh\nexit 1\n")
            << QStringLiteral("не удалось прочитать сведения о файле: ffprobe завершился без ответа (код 1)");
        QTest::newRow("killed") << QByteArray("#!/bin/sh\nkill -KILL $$\n")
                                << QStringLiteral("не удалось прочитать сведения о файле: ffprobe завершился "
                                                  "без ответа (код -1)");
    }
    void probeGivesNothing()
    {
        QFETCH(QByteArray, ffprobe);
        QFETCH(QString, message);
        ToolFolder tools;
        tools.useRealFfmpeg();
        QFile::remove(tools.path("ffprobe"));
        QVERIFY(writeFile(tools.path("ffprobe"), ffprobe, true));
        QTemporaryDir dir;
        const QString source = dir.filePath("Film.mkv");
        QVERIFY(QFile::copy(m_video, source));
        ConversionQueue queue;
        queue.settings()->setPresetId("mp4_720");
        queue.list()->add({url(source)});
        QVERIFY(runBatch(queue, slowMachineMs));
        const Job *job = queue.list()->jobList().at(0).get();
        QCOMPARE(job->state(), Job::State::Failed);
        QCOMPARE(job->message(), message);
        QCOMPARE(entries(dir.filePath("Tarnel Converted")), QStringList());
    }
    void stopWhileProbing()
    {
        ToolFolder tools;
        tools.useRealFfmpeg();
        QFile::remove(tools.path("ffprobe"));
        QVERIFY(writeFile(tools.path("ffprobe"), "#!/bin/sh\nexec sleep 600\n", true));
        QTemporaryDir dir;
        const QString source = dir.filePath("Film.mkv");
        QVERIFY(QFile::copy(m_video, source));
        ConversionQueue queue;
        queue.list()->add({url(source)});
        QSignalSpy ended(queue.runner(), &BatchRunner::batchFinished);
        queue.runner()->start();
        QTest::qWait(1500);
        QVERIFY(queue.runner()->isRunning());
        QElapsedTimer timer;
        timer.start();
        queue.runner()->stop();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(queue.list()->jobList().at(0)->state(), Job::State::Cancelled);
        QVERIFY(!QDir(dir.filePath("Tarnel Converted")).exists());
    }

    // A dropped folder whose walk waits on a volume holds back neither a later addition nor the
    // list's end.
    void stalledWalk()
    {
        TestVolumes::FaultyVolume volume;
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        QVERIFY(QDir().mkpath(volume.backingPath() + "/folder"));
        QVERIFY(QFile::copy(m_video, volume.backingPath() + "/folder/Far.mkv"));
        QTemporaryDir local;
        const QString near = local.filePath("Near.mkv");
        QVERIFY(QFile::copy(m_video, near));
        auto list = std::make_unique<JobList>();
        QSignalSpy added(list.get(), &JobList::expandedAdded);
        volume.stall("/folder");
        list->addExpanded({url(volume.filePath("folder"))});
        list->addExpanded({url(near)});
        QVERIFY(added.wait(10000));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->jobList().at(0)->name(), QStringLiteral("Near.mkv"));
        // Gone while the walk still waits: the walk's answer, when it comes, finds nobody.
        QElapsedTimer timer;
        timer.start();
        list.reset();
        QVERIFY(timer.elapsed() < 1000);
        volume.unstall();
        QTest::qWait(500);
    }

    // The way out as the session asks it (SIGTERM) while a dropped folder's walk waits on a volume,
    // or while ffmpeg writes to one that has stopped answering: the program ends within a few
    // seconds, normally; the hidden file left by ffmpeg is swept by the next run.
    void quitTheProgram_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("boundMs");
        QTest::newRow("walking") << "walk" << 5000;
        // ffmpeg: 2 s for the request, 1 s after the kill; the hidden file's removal 1.5 s; the
        // background pool 3 s at most.
        QTest::newRow("converting") << "convert" << 10000;
    }
    void quitTheProgram()
    {
        QFETCH(QString, mode);
        QFETCH(int, boundMs);
        TestVolumes::FaultyVolume volume;
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        QVERIFY(QDir().mkpath(volume.backingPath() + "/folder"));
        QVERIFY(QDir().mkpath(volume.backingPath() + "/out"));
        QVERIFY(QFile::copy(m_video, volume.backingPath() + "/folder/Far.mkv"));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{"--quit-child", mode};
        if (mode == "walk") {
            volume.stall("/folder");
            arguments << volume.filePath("folder");
        } else {
            arguments << m_long << volume.filePath("out");
        }
        child.start(QCoreApplication::applicationFilePath(), arguments);
        QVERIFY(child.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return child.canReadLine() || child.waitForReadyRead(100); },
                                slowMachineMs));
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
        if (mode == "convert") {
            volume.stall("/out");
            QTest::qWait(500);
        }
        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(child.processId()), SIGTERM);
        const bool ended = QTest::qWaitFor(
            [&] {
                child.waitForReadyRead(50);
                return child.canReadLine() || child.state() == QProcess::NotRunning;
            },
            30000);
        const qint64 took = timer.elapsed();
        qInfo("the way out took %lld ms", took);
        QVERIFY(ended);
        QCOMPARE(child.readLine().trimmed(), QByteArray("ended"));
        QVERIFY2(took < boundMs, qPrintable(QString::number(took)));
        volume.unstall();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        if (mode == "convert") {
            const QString out = volume.backingPath() + "/out";
            if (!QTest::qWaitFor([&] { return hiddenFiles(out).isEmpty(); }, 3000)) {
                QTest::qWait(int(TemporaryOutput::leftoverAgeSeconds * 1000) + 1000);
                ConversionQueue next;
                next.settings()->setPresetId("mp3");
                next.settings()->setOutputDirectory(url(volume.filePath("out")));
                next.list()->add({url(m_video)});
                waitForProbes(next, 30000);
                QVERIFY(runBatch(next, slowMachineMs));
                QTRY_COMPARE_WITH_TIMEOUT(hiddenFiles(out), QStringList(), 10000);
            }
        }
    }
};

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--quit-child") == 0)
        return quitChild(argc, argv);
    QCoreApplication app(argc, argv);
    EdgesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_edges.moc"
