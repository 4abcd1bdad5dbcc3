// Jobs side by side: a batch that runs several ffmpeg processes at once, with the real ffmpeg and
// ffprobe on clips made here. The names are those of one job at a time, every output is read back,
// a stop ends them all and leaves nothing behind, one job's failure is its own, and a job taken out
// of the list before its turn is not converted.

#include "enginetesting.h"
#include "parallelrule.h"

#include <QtTest>

#include <algorithm>

using namespace EngineTesting;

// Waits are generous: other work may keep the machine's cores busy.
static constexpr int slowMachineMs = 120000;

namespace {

// What a batch did, as its events told it.
struct BatchWatch
{
    int mostConverting = 0;   // jobs converting at once (started, ffmpeg not yet ended), at most
    QStringList started;      // job names, in the order their ffmpeg started
    QStringList left;         // jobs taken out of the list before their turn
    bool runningAtEnd = false; // a job of the batch was still running when the batch ended
    std::optional<BatchOutcome> outcome;

    void follow(ConversionQueue &queue)
    {
        BatchRunner *runner = queue.runner();
        JobList *list = queue.list();
        QObject::connect(runner, &BatchRunner::jobStarted, runner, [this, list](Job *job) {
            started.append(job->name());
            int converting = 0;
            for (const auto &j : list->jobList())
                converting += j->state() == Job::State::Running && !j->isSaving();
            mostConverting = std::max(mostConverting, converting);
        });
        QObject::connect(runner, &BatchRunner::jobLeft, runner, [this](Job *job) { left.append(job->name()); });
        QObject::connect(runner, &BatchRunner::batchFinished, runner, [this, list](const BatchOutcome &o) {
            outcome = o;
            for (const auto &j : list->jobList())
                runningAtEnd = runningAtEnd || j->state() == Job::State::Running;
        });
    }
};

// A clip that converts in a moment: 320×240, picture and sound.
bool makeClip(const QString &path, double seconds)
{
    return makeVideo(path, seconds, 320, 240);
}

} // namespace

class ParallelTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ToolFolder> m_tools;
    QTemporaryDir m_media; // clips made once for the suite
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_clip;  // 3 s
    QString m_long;  // long enough to be stopped while it converts

    QString copyOf(const QString &clip, const QString &relative)
    {
        const QString path = m_dir->filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        return QFile::copy(clip, path) ? path : QString();
    }
    // A queue writing into `folder` with `sources` listed and probed, `jobs` side by side.
    std::unique_ptr<ConversionQueue> queueFor(const QString &folder, const QStringList &sources, int jobs)
    {
        auto queue = std::make_unique<ConversionQueue>();
        queue->settings()->setPresetId(QStringLiteral("columbus"));
        QDir().mkpath(folder);
        queue->settings()->setOutputDirectory(url(folder));
        QList<QUrl> urls;
        for (const QString &s : sources)
            urls.append(url(s));
        queue->list()->add(urls);
        queue->runner()->setParallelJobs(jobs);
        return queue;
    }
    // The output is a real conversion of a clip `seconds` long: the head-unit picture and sound.
    static void verifyOutput(const QString &path, double seconds)
    {
        const QJsonObject d = probe(path);
        const QList<QJsonObject> video = streams(d, QStringLiteral("video"));
        QCOMPARE(video.size(), 1);
        QCOMPARE(video.first().value("width").toInt(), 720);
        QCOMPARE(video.first().value("height").toInt(), 480);
        QCOMPARE(streams(d, QStringLiteral("audio")).size(), 1);
        QVERIFY2(qAbs(duration(d) - seconds) < 0.5, qPrintable(path));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_media.isValid());
        m_clip = m_media.filePath(QStringLiteral("clip.mkv"));
        QVERIFY(makeClip(m_clip, 3));
        // Small picture, many frames: each of three jobs takes long enough to be stopped while
        // all three convert, whatever the machine's load.
        m_long = m_media.filePath(QStringLiteral("long.mkv"));
        QVERIFY(makeVideo(m_long, 600, 160, 120));
    }
    void init()
    {
        m_tools = std::make_unique<ToolFolder>();
        m_tools->useRealFfmpeg();
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        ConversionRun::setFlushObserverForTesting({});
        m_tools.reset();
        m_dir.reset();
    }

    // Three jobs at once give every output the name one job at a time gives it, in list order, and
    // never one name twice: sources whose names make the same output, and a file of the user's
    // already standing under that name.
    void namesAsOneAtATime_data()
    {
        QTest::addColumn<QStringList>("sources");   // relative to the test's folder
        QTest::addColumn<QStringList>("expected");  // the outputs' names, in list order
        QTest::addColumn<QStringList>("userFiles"); // standing in the output folder beforehand

        QTest::newRow("distinct names") << QStringList{"a/one.mkv", "a/two.mkv", "a/three.mkv", "a/four.mkv",
                                                       "a/five.mkv"}
                                        << QStringList{"one.mp4", "two.mp4", "three.mp4", "four.mp4", "five.mp4"}
                                        << QStringList{};
        QTest::newRow("one name for all")
            << QStringList{"a/Film.mkv", "a/Film.mov", "a/Film.mp4", "b/Film.mkv", "b/other.mkv"}
            << QStringList{"Film (Tarnel).mp4", "Film (Tarnel 2).mp4", "Film (Tarnel 3).mp4", "Film (Tarnel 4).mp4",
                           "other.mp4"}
            << QStringList{"Film.mp4"};
    }
    void namesAsOneAtATime()
    {
        QFETCH(QStringList, sources);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, userFiles);
        QStringList paths;
        for (const QString &s : sources) {
            paths.append(copyOf(m_clip, s));
            QVERIFY(!paths.last().isEmpty());
        }
        QHash<int, QStringList> names;
        for (const int jobs : {1, 3}) {
            const QString folder = m_dir->filePath(QStringLiteral("out-%1").arg(jobs));
            QDir().mkpath(folder);
            for (const QString &f : userFiles)
                QVERIFY(writeFile(folder + QLatin1Char('/') + f, "the user's own file"));
            auto queue = queueFor(folder, paths, jobs);
            QVERIFY(waitForProbes(*queue, slowMachineMs));
            BatchWatch watch;
            watch.follow(*queue);
            // Each output is flushed, and then its folder (on the volume threads).
            QMutex lock;
            QStringList flushed;
            ConversionRun::setFlushObserverForTesting([&](const QByteArray &path) {
                QMutexLocker locker(&lock);
                flushed.append(QFile::decodeName(path));
            });
            const bool ran = runBatch(*queue, 5 * slowMachineMs);
            ConversionRun::setFlushObserverForTesting({});
            QVERIFY(ran);
            QCOMPARE(flushed.count(folder), sources.size());
            QCOMPARE(flushed.size(), 2 * sources.size());
            QVERIFY(watch.outcome);
            QCOMPARE(watch.outcome->done, int(sources.size()));
            QVERIFY(!watch.runningAtEnd); // the batch ends after the last output is saved
            // Started in list order, never more at once than asked for.
            QStringList listed;
            for (const auto &job : queue->list()->jobList())
                listed.append(job->name());
            QCOMPARE(watch.started, listed);
            QVERIFY(watch.mostConverting <= jobs);
            if (jobs > 1)
                QVERIFY2(watch.mostConverting >= 2, "the jobs never converted side by side");
            QStringList outputs;
            for (const auto &job : queue->list()->jobList()) {
                QCOMPARE(job->state(), Job::State::Done);
                const QString output = job->outputURL().toLocalFile();
                QCOMPARE(QFileInfo(output).path(), folder);
                verifyOutput(output, 3);
                outputs.append(QFileInfo(output).fileName());
            }
            names.insert(jobs, outputs);
            // Nothing else in the folder: no hidden file left, the user's files as they were.
            QStringList all = outputs + userFiles;
            all.sort();
            QCOMPARE(entries(folder), all);
            for (const QString &f : userFiles)
                QCOMPARE(readFile(folder + QLatin1Char('/') + f), QByteArray("the user's own file"));
        }
        QCOMPARE(names.value(3), names.value(1));
        QCOMPARE(names.value(1), expected);
    }

    // A stop while three jobs convert cancels all three and the waiting one, removes every hidden
    // file, and touches nothing of the user's; the batch ends.
    void stopWithThreeConverting()
    {
        QStringList paths;
        for (const char *name : {"first.mkv", "second.mkv", "third.mkv", "fourth.mkv"})
            paths.append(copyOf(m_long, QStringLiteral("src/") + QLatin1String(name)));
        const QString folder = m_dir->filePath(QStringLiteral("out"));
        QDir().mkpath(folder);
        QVERIFY(writeFile(folder + "/first.mp4", "the user's own file"));
        auto queue = queueFor(folder, paths, 3);
        QVERIFY(waitForProbes(*queue, slowMachineMs));
        BatchWatch watch;
        watch.follow(*queue);
        QSignalSpy finished(queue->runner(), &BatchRunner::batchFinished);
        queue->runner()->start();
        // All three converting, each with some of its output written.
        const auto jobs = queue->list()->jobList();
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(jobs.cbegin(), jobs.cend(),
                                               [](const auto &j) {
                                                   return j->state() == Job::State::Running && j->progress() > 0;
                                               }) == 3,
                                 slowMachineMs);
        QCOMPARE(jobs.at(3)->state(), Job::State::Waiting);
        QVERIFY(entries(folder).size() > 1); // the hidden files are there
        queue->runner()->stop();
        QVERIFY(finished.wait(BatchRunner::stopGraceMs + slowMachineMs) || finished.size() == 1);
        QVERIFY(!queue->runner()->isRunning());
        for (const auto &job : jobs)
            QCOMPARE(job->state(), Job::State::Cancelled);
        QVERIFY(watch.outcome);
        QCOMPARE(watch.outcome->cancelled, 4);
        QCOMPARE(watch.outcome->done, 0);
        QCOMPARE(watch.started.size(), 3);
        // Every hidden file gone by the time the batch says it has ended; the user's file kept.
        QCOMPARE(entries(folder), QStringList{"first.mp4"});
        QCOMPARE(readFile(folder + "/first.mp4"), QByteArray("the user's own file"));
        for (const QString &p : paths)
            QCOMPARE(QFileInfo(p).size(), QFileInfo(m_long).size());
    }

    // One job of three fails (before ffmpeg, or when its output is read back): the others are done.
    void oneFailsOthersDone_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::newRow("not media") << QStringLiteral("not media");
        QTest::newRow("cut short") << QStringLiteral("cut short");
    }
    void oneFailsOthersDone()
    {
        QFETCH(QString, broken);
        const QString bad = m_dir->filePath(QStringLiteral("src/broken.mkv"));
        QDir().mkpath(QFileInfo(bad).path());
        if (broken == QLatin1String("not media")) {
            QVERIFY(writeFile(bad, QByteArray(200000, 'x')));
        } else {
            // The container states the whole length; half the file is there.
            const QString whole = m_dir->filePath(QStringLiteral("whole.mkv"));
            QVERIFY(makeVideo(whole, 12, 320, 240));
            const QByteArray bytes = readFile(whole);
            QVERIFY(writeFile(bad, bytes.left(bytes.size() / 2)));
        }
        const QStringList paths{copyOf(m_clip, "src/good 1.mkv"), bad, copyOf(m_clip, "src/good 2.mkv"),
                                copyOf(m_clip, "src/good 3.mkv")};
        const QString folder = m_dir->filePath(QStringLiteral("out"));
        auto queue = queueFor(folder, paths, 3);
        BatchWatch watch;
        watch.follow(*queue);
        QVERIFY(runBatch(*queue, 5 * slowMachineMs));
        QVERIFY(watch.outcome);
        QCOMPARE(watch.outcome->done, 3);
        QCOMPARE(watch.outcome->failed, 1);
        const auto jobs = queue->list()->jobList();
        QCOMPARE(jobs.at(1)->state(), Job::State::Failed);
        QVERIFY(!jobs.at(1)->message().isEmpty());
        QStringList outputs;
        for (int i : {0, 2, 3}) {
            QCOMPARE(jobs.at(i)->state(), Job::State::Done);
            verifyOutput(jobs.at(i)->outputURL().toLocalFile(), 3);
            outputs.append(QFileInfo(jobs.at(i)->outputURL().toLocalFile()).fileName());
        }
        outputs.sort();
        QCOMPARE(entries(folder), outputs); // nothing of the failed job left
    }

    // A waiting job taken out of the list while two convert is not converted; its departure is the
    // one event told of it, and the batch counts it out.
    void removeWaitingJobWhileTwoConvert()
    {
        QStringList paths;
        for (const char *name : {"one.mkv", "two.mkv", "three.mkv", "four.mkv"})
            paths.append(copyOf(m_clip, QStringLiteral("src/") + QLatin1String(name)));
        const QString folder = m_dir->filePath(QStringLiteral("out"));
        auto queue = queueFor(folder, paths, 2);
        QVERIFY(waitForProbes(*queue, slowMachineMs));
        BatchWatch watch;
        watch.follow(*queue);
        QPointer<Job> third = queue->list()->jobList().at(2).get();
        QObject::connect(queue->runner(), &BatchRunner::jobStarted, queue.get(), [&](Job *) {
            // Once two convert, the third waits for its turn.
            if (watch.started.size() == 2 && third && third->state() == Job::State::Waiting)
                queue->list()->remove(third);
        });
        QVERIFY(runBatch(*queue, 5 * slowMachineMs));
        QCOMPARE(watch.left, QStringList{"three.mkv"});
        QCOMPARE(watch.started, (QStringList{"one.mkv", "two.mkv", "four.mkv"}));
        QVERIFY(watch.outcome);
        QCOMPARE(watch.outcome->done, 3);
        QCOMPARE(watch.outcome->total, 3);
        QCOMPARE(entries(folder), (QStringList{"four.mp4", "one.mp4", "two.mp4"}));
    }

    // The automatic number: at least one job, never more than the cap, never fewer with more
    // cores; on this kind of machine (8 cores) head-unit jobs go side by side.
    void automaticNumber()
    {
        for (const Preset &preset : Presets::all()) {
            int previous = 1;
            for (int cores = 0; cores <= 64; ++cores) {
                const int n = autoParallelJobs(preset, cores);
                QVERIFY(n >= 1 && n <= maxAutoParallelJobs);
                QVERIFY(n >= previous);
                previous = n;
            }
            QCOMPARE(autoParallelJobs(preset, 1), 1);
            // What one job keeps busy is a measured share of a machine, not nothing.
            QVERIFY(coresOneJobUses(preset) > 0.5);
        }
        QVERIFY(autoParallelJobs(Presets::byId("columbus"), 8) >= 2);
        // Sound-only jobs are lighter than any picture job.
        QVERIFY(autoParallelJobs(Presets::byId("mp3"), 8) >= autoParallelJobs(Presets::byId("mp4_1080"), 8));
    }
};

QTEST_GUILESS_MAIN(ParallelTest)
#include "tst_parallel.moc"
