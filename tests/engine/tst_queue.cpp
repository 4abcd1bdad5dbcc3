// The queue's rules: which files become jobs and in which order, and how a batch walks, stops
// and ends. ffmpeg is a stand-in script here (its timing is what these cases need).

#include "enginetesting.h"
#include "nativeurl.h"
#include "scheduling.h"

#include <QAbstractItemModelTester>
#include <QQmlEngine>

#include <algorithm>
#include <csignal>
#include <QtTest>

using namespace EngineTesting;

// Waits are generous: the machine may be busy with other work, and ffprobe and ffmpeg start slowly then.
static constexpr int slowMachineMs = 30000;

namespace {

// Converts at once, except sources whose name holds "slow" (written partially, then it waits
// until it is ended), "mid" (takes a moment) and "fail" (an error line, then exit 1).
const QByteArray standIn =
    "case \"$src\" in\n"
    "  *fail*) echo 'Invalid data found when processing input' >&2; exit 1;;\n"
    "  *slow*) printf partial > \"$out\"; echo $$ > \"$(dirname \"$0\")/slow.pid\"; exec sleep 30;;\n"
    "  *mid*) sleep 0.8;;\n"
    "esac\n"
    "printf 'out_time_ms=500000\\nspeed=2x\\n' >&2\n"
    "put converted\n";

} // namespace

class QueueTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ToolFolder> m_tools;
    std::unique_ptr<QTemporaryDir> m_dir;

    QUrl source(const QString &name)
    {
        const QString path = m_dir->filePath(name);
        if (!QFileInfo::exists(path))
            writeFile(path, "not really media");
        return url(path);
    }
    static QStringList states(const ConversionQueue &queue)
    {
        QStringList result;
        for (const auto &job : queue.list()->jobList())
            result.append(
                job->name() + QLatin1Char(':') +
                QString::fromLatin1(QMetaEnum::fromType<Job::State>().valueToKey(int(job->state()))));
        return result;
    }
    static Job *jobNamed(const ConversionQueue &queue, const QString &name)
    {
        for (const auto &job : queue.list()->jobList())
            if (job->name() == name)
                return job.get();
        return nullptr;
    }

private slots:
    void init()
    {
        m_tools = std::make_unique<ToolFolder>();
        m_tools->setScript(standIn);
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        m_tools.reset();
        m_dir.reset();
    }

    void isMedia_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("media");
        const QStringList all = {"mkv", "mp4",  "avi", "mov",  "m4v",  "wmv", "flv",
                                 "ts",  "m2ts", "mpg", "mpeg", "webm", "3gp", "vob",
                                 "mp3", "m4a",  "wav", "flac", "aac",  "ogg", "wma",
                                 // camcorders, phones, tuners and old downloads
                                 "mts", "mod", "tod", "dv", "ogv", "3g2", "f4v", "divx", "asf", "rm", "rmvb", "gif"};
        QCOMPARE(MediaFiles::extensions(), all);
        for (const QString &ext : all)
            QTest::addRow("%s", qPrintable(ext)) << "/v/file." + ext << true;
        QTest::newRow("upper case") << "/v/MOVIE.MKV" << true;
        QTest::newRow("camcorder, upper case") << "/v/PRIVATE/AVCHD/BDMV/STREAM/00001.MTS" << true;
        QTest::newRow("mixed case") << "/v/Clip.Rmvb" << true;
        QTest::newRow("subtitle") << "/v/Film.srt" << false;
        QTest::newRow("no extension") << "/v/mkv" << false;
        QTest::newRow("extension only in folder") << "/v.mkv/file" << false;
        QTest::newRow("double extension") << "/v/Film.mkv.part" << false;
    }
    void isMedia()
    {
        QFETCH(QString, name);
        QFETCH(bool, media);
        QCOMPARE(MediaFiles::isMedia(url(name)), media);
    }

    void expand()
    {
        const QString root = m_dir->filePath("drop");
        QVERIFY(QDir().mkpath(root + "/sub"));
        QVERIFY(QDir().mkpath(root + "/.hiddenfolder"));
        for (const char *f :
             {"b.mkv", "A.MP4", "notes.txt", ".hidden.mkv", "sub/c.avi", ".hiddenfolder/d.mkv"})
            QVERIFY(writeFile(root + "/" + f, "x"));
        const QString loose = m_dir->filePath("0 subtitles.srt");
        QVERIFY(writeFile(loose, "x"));
        const QList<QUrl> found =
            MediaFiles::expand({url(root), url(m_dir->filePath("missing.mkv")), url(loose)});
        QCOMPARE(found, (QList<QUrl>{url(loose), url(root + "/A.MP4"), url(root + "/b.mkv"),
                                     url(root + "/sub/c.avi")}));

        // add keeps only the media of it
        ConversionQueue queue;
        queue.list()->add(found);
        QCOMPARE(states(queue), (QStringList{"A.MP4:Waiting", "b.mkv:Waiting", "c.avi:Waiting"}));
    }

    // Folders walked in the background land as their walks end (a stalled walk holds back no other
    // call), each call's files together, with add's rules: media only, nothing listed twice, sorted
    // in the file manager's order within a call.
    void addExpandedInOrder()
    {
        const QString first = m_dir->filePath("first");
        const QString second = m_dir->filePath("second");
        QVERIFY(QDir().mkpath(first + "/sub"));
        QVERIFY(QDir().mkpath(second));
        for (const char *f : {"b.mkv", "A.MP4", "notes.txt", ".hidden.mkv", "sub/c.avi"})
            QVERIFY(writeFile(first + "/" + f, "x"));
        for (int i = 0; i < 30; ++i)
            QVERIFY(writeFile(second + QStringLiteral("/Ep %1.mkv").arg(i), "x"));
        ConversionQueue queue;
        QAbstractItemModelTester tester(queue.list()->jobs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        queue.list()->add({url(first + "/b.mkv")});
        QSignalSpy landed(queue.list(), &JobList::expandedAdded);
        queue.list()->addExpanded({url(second)});
        queue.list()->addExpanded({url(first), url(m_dir->filePath("missing.mkv"))});
        QCOMPARE(queue.list()->count(), 1); // nothing yet: the walk runs in the background
        QTRY_COMPARE_WITH_TIMEOUT(landed.size(), 2, slowMachineMs);
        QCOMPARE(queue.list()->count(), 1 + 30 + 2);
        const QStringList names = states(queue);
        QStringList episodes;
        for (int i = 0; i < 30; ++i)
            episodes << QStringLiteral("Ep %1.mkv:Waiting").arg(i);
        const QStringList firstFolder{"A.MP4:Waiting", "c.avi:Waiting"}; // b.mkv was listed
        QVERIFY2(names.mid(1) == episodes + firstFolder || names.mid(1) == firstFolder + episodes,
                 qPrintable(names.join(", ")));
    }

    // A file given by its name that is not taken is told in one short line (the adds of a command
    // line or a drop together); what a folder holds is not told.
    void refusalLine()
    {
        const QString folder = m_dir->filePath("folder");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(folder + "/notes.txt", "x"));
        QVERIFY(writeFile(folder + "/a.mkv", "x"));
        const QString notes = m_dir->filePath("notes.txt");
        const QString clip = m_dir->filePath("00001.MTS");
        QVERIFY(writeFile(notes, "x"));
        QVERIFY(writeFile(clip, "x"));
        ConversionQueue queue;
        JobList *list = queue.list();
        QSignalSpy landed(list, &JobList::expandedAdded);
        QSignalSpy changed(list, &JobList::refusalChanged);
        list->addExpanded({url(folder)});
        list->addExpanded({url(clip)});
        QTRY_COMPARE_WITH_TIMEOUT(landed.size(), 2, slowMachineMs);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->refusal(), QString());
        QCOMPARE(changed.size(), 0);

        list->addExpanded({url(notes)});
        list->addExpanded({url(m_dir->filePath("gone.mkv"))});
        QTRY_COMPARE_WITH_TIMEOUT(landed.size(), 4, slowMachineMs);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->refusal(),
                 QStringLiteral("Не добавлено: notes.txt — не видео и не звук; gone.mkv — файл не найден"));
        QCOMPARE(changed.size(), 2);
        list->dismissRefusal();
        QCOMPARE(list->refusal(), QString());
        QCOMPARE(changed.size(), 3);
        list->dismissRefusal();
        QCOMPARE(changed.size(), 3);

        // Five at once: three named, the rest counted.
        QList<JobList::Refused> five;
        for (const char *name : {"a.txt", "b.srt", "c.nfo", "d.jpg", "e.doc"})
            five.append({QString::fromLatin1(name), JobList::Refused::Reason::NotMedia});
        QCOMPARE(JobList::refusalText(five),
                 QStringLiteral("Не добавлено: a.txt — не видео и не звук; b.srt — не видео и не звук; "
                                "c.nfo — не видео и не звук; и ещё 2"));
    }

    void expandNaturalOrder_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("ru_RU") << "ru_RU";
        QTest::newRow("en_US") << "en_US";
    }
    void expandNaturalOrder()
    {
        QFETCH(QString, locale);
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        const QString root = m_dir->filePath("series");
        QVERIFY(QDir().mkpath(root));
        for (const char *f : {"Ep 10.mkv", "Ep 2.mkv", "ep 1.mkv"})
            QVERIFY(writeFile(root + "/" + f, "x"));
        const QList<QUrl> found = MediaFiles::expand({url(root)});
        QLocale::setDefault(saved);
        QCOMPARE(found,
                 (QList<QUrl>{url(root + "/ep 1.mkv"), url(root + "/Ep 2.mkv"), url(root + "/Ep 10.mkv")}));
    }

    void addRules()
    {
        ConversionQueue queue;
        QAbstractItemModelTester tester(queue.list()->jobs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(queue.list()->jobs(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(queue.list()->jobs(), &QAbstractItemModel::modelReset);
        const QUrl a = source("a.mkv");
        queue.list()->add({a, a, source("notes.txt"), source("b.MKV")});
        QCOMPARE(states(queue), (QStringList{"a.mkv:Waiting", "a.mkv:Waiting", "b.MKV:Waiting"}));
        QCOMPARE(inserted.size(), 1); // one change for the whole call
        QCOMPARE(queue.list()->count(), 3);
        QVERIFY(queue.list()->jobList().at(0)->id() != queue.list()->jobList().at(1)->id());
        // Spelled differently but the same URL once made from its bytes.
        queue.list()->add({a, QUrl(a.toString())});
        QCOMPARE(queue.list()->count(), 3);
        QCOMPARE(inserted.size(), 1);

        // A finished job's file can come back once the finished job is gone.
        QVERIFY(runBatch(queue));
        QCOMPARE(states(queue), (QStringList{"a.mkv:Done", "a.mkv:Done", "b.MKV:Done"}));
        queue.list()->add({a});
        QCOMPARE(queue.list()->count(), 3);
        queue.list()->clearFinished();
        QCOMPARE(queue.list()->count(), 0);
        queue.list()->add({a});
        QCOMPARE(states(queue), QStringList{"a.mkv:Waiting"});
        QCOMPARE(reset.size(), 0);
    }

    // Order of conversion, the log, the counters, and a file added during the batch.
    void batchInOrder()
    {
        ConversionQueue queue;
        QAbstractItemModelTester tester(queue.list()->jobs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        queue.list()->add({source("c mid.mkv"), source("a.mkv"), source("b.mkv")});
        QSignalSpy running(queue.runner(), &BatchRunner::isRunningChanged);
        queue.runner()->start();
        QVERIFY(queue.runner()->isRunning());
        QCOMPARE(queue.runner()->log(), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(jobNamed(queue, "c mid.mkv")->state(), Job::State::Running, slowMachineMs);
        queue.list()->add({source("d.mkv")});
        queue.runner()->start(); // ignored while running
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runner()->isRunning(), slowMachineMs);
        QCOMPARE(running.size(), 2);
        QCOMPARE(m_tools->calls(), (QStringList{"c mid.mkv", "a.mkv", "b.mkv"}));
        QCOMPARE(states(queue), (QStringList{"c mid.mkv:Done", "a.mkv:Done", "b.mkv:Done", "d.mkv:Waiting"}));
        QCOMPARE(queue.runner()->log(), (QStringList{"✓ c mid.mkv → c mid.mp4", "✓ a.mkv → a.mp4", "✓ b.mkv → b.mp4"}));
        QCOMPARE(queue.list()->doneCount(), 3);
        QCOMPARE(queue.list()->lastDoneJob(), jobNamed(queue, "b.mkv"));
        const Job *b = jobNamed(queue, "b.mkv");
        QCOMPARE(b->speed(), QStringLiteral("2x"));
        QCOMPARE(b->progress(), 1.0);
        QCOMPARE(b->outputSize(), QFileInfo(standInSample()).size() + 8 + 9); // the sample, a box, "converted"
        QCOMPARE(standInPayload(m_dir->filePath("Tarnel Converted/b.mp4")), QByteArray("converted"));

        // The next start converts only the new one and empties the log first.
        QVERIFY(runBatch(queue));
        QCOMPARE(queue.runner()->log(), QStringList{"✓ d.mkv → d.mp4"});
        QCOMPARE(queue.list()->doneCount(), 4);
        QCOMPARE(queue.list()->lastDoneJob(), jobNamed(queue, "d.mkv"));
    }

    void stopBeforeFirstJob()
    {
        ConversionQueue queue;
        queue.list()->add({source("a.mkv"), source("b.mkv")});
        queue.runner()->start();
        queue.runner()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runner()->isRunning(), slowMachineMs);
        QCOMPARE(states(queue), (QStringList{"a.mkv:Cancelled", "b.mkv:Cancelled"}));
        QCOMPARE(m_tools->calls(), QStringList());
        QCOMPARE(queue.runner()->log(), QStringList());
    }

    // Stop during the second of three; a file added meanwhile is cancelled with the others; the
    // stopped job's partial output is removed and nothing else is in the folder.
    void stopDuringSecond()
    {
        ConversionQueue queue;
        queue.list()->add({source("a.mkv"), source("b slow.mkv"), source("c.mkv")});
        queue.runner()->start();
        Job *slow = jobNamed(queue, "b slow.mkv");
        QTRY_COMPARE_WITH_TIMEOUT(slow->state(), Job::State::Running, slowMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_tools->calls().size(), 2, slowMachineMs);
        queue.list()->add({source("d.mkv")});
        queue.runner()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runner()->isRunning(), slowMachineMs);
        QCOMPARE(states(queue),
                 (QStringList{"a.mkv:Done", "b slow.mkv:Cancelled", "c.mkv:Cancelled", "d.mkv:Cancelled"}));
        QCOMPARE(queue.runner()->log(), QStringList{"✓ a.mkv → a.mp4"});
        QCOMPARE(slow->outputURL(), url(m_dir->filePath("Tarnel Converted/b slow.mp4")));
        QCOMPARE(entries(m_dir->filePath("Tarnel Converted")), QStringList{"a.mp4"});
        QCOMPARE(m_tools->calls(), (QStringList{"a.mkv", "b slow.mkv"}));
    }

    // A cancelled job leaves what stood at its destination alone.
    void stopKeepsExistingDestination()
    {
        QVERIFY(QDir(m_dir->path()).mkdir("Tarnel Converted"));
        const QString existing = m_dir->filePath("Tarnel Converted/slow.mp4");
        QVERIFY(writeFile(existing, "earlier"));
        ConversionQueue queue;
        queue.list()->add({source("slow.mkv")});
        queue.runner()->start();
        QTRY_COMPARE_WITH_TIMEOUT(m_tools->calls().size(), 1, slowMachineMs);
        queue.runner()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runner()->isRunning(), slowMachineMs);
        QCOMPARE(states(queue), QStringList{"slow.mkv:Cancelled"});
        QCOMPARE(readFile(existing), QByteArray("earlier"));
        QCOMPARE(entries(m_dir->filePath("Tarnel Converted")), QStringList{"slow.mp4"});
    }

    void clearFinishedDuringBatch()
    {
        ConversionQueue queue;
        QAbstractItemModelTester tester(queue.list()->jobs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        queue.list()->add({source("a.mkv"), source("b.mkv"), source("c slow.mkv"), source("d.mkv")});
        queue.runner()->start();
        QTRY_COMPARE_WITH_TIMEOUT(jobNamed(queue, "c slow.mkv")->state(), Job::State::Running, slowMachineMs);
        queue.list()->clearFinished();
        QCOMPARE(states(queue), (QStringList{"c slow.mkv:Running", "d.mkv:Waiting"}));
        QCOMPARE(queue.list()->doneCount(), 0);
        QCOMPARE(queue.list()->lastDoneJob(), nullptr);
        queue.runner()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runner()->isRunning(), slowMachineMs);
        QCOMPARE(states(queue), (QStringList{"c slow.mkv:Cancelled", "d.mkv:Cancelled"}));
    }

    // A clear of more jobs than are let go in one turn: the list ends empty at once, every job is
    // deleted over the next turns, and the same files can be listed again.
    void largeClear()
    {
        ConversionQueue queue;
        QList<QUrl> urls;
        for (int i = 0; i < 5000; ++i)
            urls.append(source(QStringLiteral("many %1.mkv").arg(i)));
        queue.list()->add(urls);
        QCOMPARE(queue.list()->count(), 5000);
        QList<QPointer<Job>> jobs;
        for (const auto &job : queue.list()->jobList())
            jobs.append(job.get());
        queue.runner()->start();
        queue.runner()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runner()->isRunning(), slowMachineMs);
        QSignalSpy removed(queue.list(), &JobList::jobsRemoved);
        queue.list()->clearFinished();
        QCOMPARE(queue.list()->count(), 0);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(0).value<QList<Job *>>().size(), 5000);
        QCOMPARE(queue.list()->doneCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(jobs.cbegin(), jobs.cend(), [](const QPointer<Job> &j) { return j.isNull(); }),
                                 slowMachineMs);
        queue.list()->add(urls.mid(0, 3) + urls.mid(0, 1));
        QCOMPARE(states(queue), (QStringList{"many 0.mkv:Waiting", "many 1.mkv:Waiting", "many 2.mkv:Waiting", "many 0.mkv:Waiting"}));
        queue.list()->add(urls.mid(0, 3));
        QCOMPARE(queue.list()->count(), 4);
    }

    void removeRules()
    {
        ConversionQueue queue;
        QAbstractItemModelTester tester(queue.list()->jobs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        queue.list()->add({source("a.mkv"), source("b slow.mkv"), source("c.mkv"), source("d.mkv")});
        queue.runner()->start();
        Job *slow = jobNamed(queue, "b slow.mkv");
        QTRY_COMPARE_WITH_TIMEOUT(slow->state(), Job::State::Running, slowMachineMs);
        queue.list()->remove(slow); // the job being converted stays
        QCOMPARE(queue.list()->count(), 4);
        queue.list()->remove(jobNamed(queue, "a.mkv")); // a finished one goes
        queue.list()->remove(jobNamed(queue, "c.mkv")); // a waiting one goes and is not converted
        QCOMPARE(states(queue), (QStringList{"b slow.mkv:Running", "d.mkv:Waiting"}));
        QSignalSpy ended(queue.runner(), &BatchRunner::batchFinished);
        // End the slow one from outside (no stop was asked for): the batch goes on with d.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_tools->path("slow.pid")), slowMachineMs);
        const pid_t pid = readFile(m_tools->path("slow.pid")).trimmed().toInt();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid, SIGTERM), 0);
        QVERIFY(ended.wait(slowMachineMs));
        QCOMPARE(states(queue).size(), 2);
        QCOMPARE(slow->state(), Job::State::Failed); // ended by someone else: a failure
        QCOMPARE(slow->message(),
                 QStringLiteral("ffmpeg прерван сигналом SIGTERM")); // the signal by its name
        QCOMPARE(jobNamed(queue, "d.mkv")->state(), Job::State::Done);
        QVERIFY(!m_tools->calls().contains("c.mkv"));
        queue.list()->remove(nullptr);
        Job *d = jobNamed(queue, "d.mkv");
        queue.list()->remove(d);
        queue.list()->remove(d); // no longer there: nothing changes
        QCOMPARE(queue.list()->count(), 1);
    }

    void batchWithEveryJobFinished()
    {
        ConversionQueue queue;
        queue.list()->add({source("a.mkv")});
        QVERIFY(runBatch(queue));
        QCOMPARE(queue.runner()->log().size(), 1);
        QSignalSpy running(queue.runner(), &BatchRunner::isRunningChanged);
        QSignalSpy log(queue.runner(), &BatchRunner::logChanged);
        queue.runner()->start();
        QVERIFY(queue.runner()->isRunning());
        QCOMPARE(queue.runner()->log(), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runner()->isRunning(), slowMachineMs);
        QCOMPARE(running.size(), 2);
        QCOMPARE(log.size(), 1);
        QCOMPARE(m_tools->calls().size(), 1);

        // and an empty list starts nothing
        ConversionQueue empty;
        empty.runner()->start();
        QVERIFY(!empty.runner()->isRunning());
    }

    // A job taken out of the list while its probe runs still receives the answer.
    void removedJobGetsItsProbe()
    {
        const QString media = m_dir->filePath("real.mkv");
        QVERIFY(makeVideo(media));
        {
            // The probes of earlier cases may still hold every place of the line of probes on a
            // loaded machine; a job taken out while it waits for a place is rightly never probed.
            // One answer here frees a place for the job below, which then starts at once.
            ConversionQueue before;
            before.list()->add({url(media)});
            QSignalSpy answered(before.list()->jobList().at(0).get(), &Job::infoChanged);
            QVERIFY(answered.wait(2 * slowMachineMs));
        }
        ConversionQueue queue;
        queue.list()->add({url(media)});
        QPointer<Job> job = queue.list()->jobList().at(0).get();
        QSignalSpy info(job.data(), &Job::infoChanged);
        QCOMPARE(job->info().duration, 0.0);
        queue.list()->remove(job);
        QCOMPARE(queue.list()->count(), 0);
        QVERIFY(info.wait(slowMachineMs));
        QVERIFY(job); // deleted only later, on the event loop
        QVERIFY(job->info().duration > 0.5);
        QCOMPARE(job->state(), Job::State::Waiting);
        QTRY_VERIFY_WITH_TIMEOUT(job.isNull(), slowMachineMs);
    }

    // The run probes a source whose first probe gave nothing, before it decides anything else.
    void runProbesAgain()
    {
        const QString media = m_dir->filePath("late.mkv");
        ConversionQueue queue;
        queue.list()->add({url(media)});
        Job *job = queue.list()->jobList().at(0).get();
        QSignalSpy firstProbe(job, &Job::infoChanged);
        QVERIFY(firstProbe.wait(slowMachineMs));
        QCOMPARE(job->info().duration, 0.0);
        QVERIFY(makeVideo(media));
        double durationWhenRunning = -1;
        connect(job, &Job::stateChanged, this, [&] {
            if (job->state() == Job::State::Running)
                durationWhenRunning = job->info().duration;
        });
        QVERIFY(runBatch(queue));
        QCOMPARE(job->state(), Job::State::Done);
        QVERIFY(durationWhenRunning > 0.5);
    }

    // While the run probes a source again the window goes on: here the job is removed meanwhile,
    // and is then not converted.
    void reprobeInBackground()
    {
        QFile::remove(m_tools->path("ffprobe"));
        QVERIFY(
            writeFile(m_tools->path("ffprobe"), "#!/bin/sh\nsleep 1\nexec /usr/bin/ffprobe \"$@\"\n", true));
        ConversionQueue queue;
        queue.list()->add({source("a.mkv"), source("b.mkv")});
        const std::shared_ptr<Job> a = queue.list()->jobList().at(0); // kept for looking at it afterwards
        QSignalSpy probed(a.get(), &Job::infoChanged);
        QVERIFY(probed.wait(slowMachineMs)); // the first probe: nothing learned
        queue.runner()->start();
        QTest::qWait(300); // the run's probe of a is under way; the event loop runs meanwhile
        QVERIFY(queue.runner()->isRunning());
        QCOMPARE(a->state(), Job::State::Waiting);
        queue.list()->remove(a.get());
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runner()->isRunning(), slowMachineMs);
        QCOMPARE(probed.size(), 2); // it still received its answer
        QCOMPARE(a->state(), Job::State::Waiting);
        QCOMPARE(states(queue), QStringList{"b.mkv:Done"});
        QCOMPARE(m_tools->calls(), QStringList{"b.mkv"});
    }

    // A batch started right after a large drop does not wait for the probes of every new job.
    void runGoesAheadOfProbes()
    {
        QFile::remove(m_tools->path("ffprobe"));
        QVERIFY(writeFile(m_tools->path("ffprobe"),
                          "#!/bin/sh\nsleep 1\necho '{\"format\":{\"duration\":\"1.0\"},\"streams\":["
                          "{\"codec_type\":\"video\",\"width\":160},{\"codec_type\":\"audio\"}]}'\n",
                          true));
        const int threads = Scheduling::pool().maxThreadCount();
        QList<QUrl> urls;
        for (int i = 0; i < threads * 6; ++i)
            urls.append(source(QStringLiteral("f%1.mkv").arg(i, 3, 10, QLatin1Char('0'))));
        ConversionQueue queue;
        queue.list()->add(urls);
        queue.runner()->start();
        Job *first = queue.list()->jobList().at(0).get();
        QTRY_COMPARE_WITH_TIMEOUT(first->state(), Job::State::Done, slowMachineMs);
        int probed = 0;
        for (const auto &job : queue.list()->jobList())
            probed += job->info().duration > 0;
        // The probes take six rounds of the pool; the first conversion needed about two.
        QVERIFY2(probed < urls.size() - threads, qPrintable(QString::number(probed)));
        queue.runner()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runner()->isRunning(), slowMachineMs);
    }

    // The next job's source is probed while the job before converts, by the probe its run would
    // make (at the window's priority); a stop ends that probe at once and never waits for it.
    void probeAheadEndsWithStop()
    {
        QFile::remove(m_tools->path("ffprobe"));
        // For "hang" it records its process and its nice value, then never answers.
        QVERIFY(writeFile(m_tools->path("ffprobe"),
                          "#!/bin/sh\n"
                          "for a; do last=\"$a\"; done\n"
                          "case \"$last\" in *hang*)\n"
                          "  echo \"$$ $(cut -d' ' -f19 /proc/$$/stat)\" >> '" +
                              QFile::encodeName(m_tools->path("hang.pids")) +
                              "'\n"
                              "  exec sleep 600;;\n"
                              "esac\n"
                              "exec /usr/bin/ffprobe \"$@\"\n",
                          true));
        ConversionQueue queue;
        queue.list()->add({source("slow.mkv"), source("hang.mkv")});
        queue.runner()->start();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_tools->path("slow.pid")), slowMachineMs);
        // The probe ahead: at nice 0 (the list's own probes run at nice 10).
        pid_t ahead = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QByteArray &line : readFile(m_tools->path("hang.pids")).split('\n')) {
                    const QList<QByteArray> fields = line.split(' ');
                    if (fields.size() == 2 && fields.at(1) == "0")
                        ahead = fields.at(0).toInt();
                }
                return ahead > 0;
            }(),
            slowMachineMs);
        QElapsedTimer stopped;
        stopped.start();
        queue.runner()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runner()->isRunning(), slowMachineMs);
        QCOMPARE(states(queue), (QStringList{"slow.mkv:Cancelled", "hang.mkv:Cancelled"}));
        // Ended, and reaped, soon after the stop: not left to its ten-minute bound.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(ahead, 0) == -1, slowMachineMs);
        QVERIFY(stopped.elapsed() < 2 * slowMachineMs);
        QCOMPARE(m_tools->calls(), QStringList{"slow.mkv"});
    }

    // Closing the window during a batch: ffmpeg is ended and waited for, and its unfinished
    // output removed.
    void destroyedDuringBatch()
    {
        auto queue = std::make_unique<ConversionQueue>();
        queue->list()->add({source("slow.mkv")});
        queue->runner()->start();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_tools->path("slow.pid")), slowMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(entries(m_dir->filePath("Tarnel Converted")).size(), 1, slowMachineMs);
        const pid_t pid = readFile(m_tools->path("slow.pid")).trimmed().toInt();
        QVERIFY(pid > 0);
        queue.reset();
        QCOMPARE(::kill(pid, 0), -1); // gone and reaped
        QCOMPARE(entries(m_dir->filePath("Tarnel Converted")), QStringList());
    }

    // What the runner tells of a batch, in order: its size, each job's start and outcome, a
    // waiting job taken out of the list, and the counts at its end. A job added during the batch
    // is not the batch's: a stop cancels it without an event.
    void runnerEvents()
    {
        ConversionQueue queue;
        queue.list()->add({source("a.mkv"), source("b fail.mkv"), source("c slow.mkv"), source("d.mkv"),
                           source("e.mkv")});
        QStringList events;
        BatchRunner *runner = queue.runner();
        const auto name = [](Job *job) { return job->name(); };
        connect(runner, &BatchRunner::batchStarted, this, [&](int jobs) { events << QStringLiteral("batch %1").arg(jobs); });
        connect(runner, &BatchRunner::jobStarted, this, [&](Job *job) {
            QCOMPARE(job->state(), Job::State::Running);
            events << "start " + name(job);
        });
        connect(runner, &BatchRunner::jobFinished, this, [&](Job *job, Job::State outcome) {
            QCOMPARE(job->state(), outcome);
            events << "end " + name(job) + " " + QMetaEnum::fromType<Job::State>().valueToKey(int(outcome));
        });
        connect(runner, &BatchRunner::jobLeft, this, [&](Job *job) { events << "left " + name(job); });
        BatchOutcome outcome;
        connect(runner, &BatchRunner::batchFinished, this, [&](const BatchOutcome &o) {
            QVERIFY(!runner->isRunning());
            outcome = o;
            events << QStringLiteral("finished");
        });

        runner->start();
        Job *slow = jobNamed(queue, "c slow.mkv");
        QTRY_COMPARE_WITH_TIMEOUT(slow->state(), Job::State::Running, slowMachineMs);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_tools->path("slow.pid")), slowMachineMs);
        queue.list()->remove(jobNamed(queue, "e.mkv"));
        queue.list()->add({source("f.mkv")});
        runner->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!runner->isRunning(), slowMachineMs);

        // A job converted well is saved while the next one converts: its end comes after its start
        // and before the batch's, the next job's start may come before it.
        const qsizetype aEnd = events.indexOf("end a.mkv Done");
        QVERIFY2(aEnd > events.indexOf("start a.mkv") && aEnd < events.indexOf("finished"), qPrintable(events.join(", ")));
        events.removeAt(aEnd);
        QCOMPARE(events, (QStringList{"batch 5", "start a.mkv", "start b fail.mkv",
                                      "end b fail.mkv Failed", "start c slow.mkv", "left e.mkv",
                                      "end c slow.mkv Cancelled", "end d.mkv Cancelled", "finished"}));
        QCOMPARE(jobNamed(queue, "f.mkv")->state(), Job::State::Cancelled);
        QCOMPARE(outcome.total, 4);
        QCOMPARE(outcome.done, 1);
        QCOMPARE(outcome.failed, 1);
        QCOMPARE(outcome.cancelled, 2);
        QCOMPARE(outcome.lastOutput, jobNamed(queue, "a.mkv")->outputURL());
        QVERIFY(outcome.lastOutput.isValid());
    }

    void modelRoles()
    {
        ConversionQueue queue;
        queue.list()->add({source("a.mkv")});
        const QHash<int, QByteArray> roles = queue.list()->jobs()->roleNames();
        QCOMPARE(roles.value(JobListModel::JobRole), QByteArray("job"));
        const QVariant v = queue.list()->jobs()->data(queue.list()->jobs()->index(0), JobListModel::JobRole);
        QCOMPARE(v.value<Job *>(), queue.list()->jobList().at(0).get());
        QCOMPARE(QQmlEngine::objectOwnership(v.value<Job *>()), QQmlEngine::CppOwnership);
    }
};

QTEST_GUILESS_MAIN(QueueTest)
#include "tst_queue.moc"
