// «Готово» is said only of an output that is complete and on the disk: with the real ffmpeg on
// real volumes (a small tmpfs that fills, the ext4 folder the tests run in), every case where
// ffmpeg exits 0 without a complete file fails with its cause, and nothing of the user's — above
// all an earlier good output at the destination — is touched.

#include "conversionrun.h"
#include "enginetesting.h"
#include "files.h"
#include "outputcheck.h"
#include "volumes.h"

#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>
#include <QWaitCondition>

#include <atomic>
#include <csignal>
#include <unistd.h>

using namespace EngineTesting;

namespace {

constexpr int slowMachineMs = 120000;

// Fills the volume of `folder` with a file of the user's until `leave` bytes are free.
bool fillLeaving(const QString &folder, qint64 leave)
{
    const qint64 free = Files::volumeInfo(QFile::encodeName(folder)).freeBytes;
    if (free < leave)
        return false;
    return writeFile(folder + "/filler.bin", QByteArray(free - leave, 'f'));
}

QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> all;
    for (const QString &name : entries(folder))
        all.insert(name, readFile(folder + QLatin1Char('/') + name));
    return all;
}

const Job &convertOnce(ConversionQueue &queue, const QString &source)
{
    queue.list()->clearFinished();
    queue.list()->add({url(source)});
    waitForProbes(queue);
    runBatch(queue, slowMachineMs);
    return *queue.list()->jobList().constLast();
}

} // namespace

class PromiseTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ToolFolder> m_tools;
    QTemporaryDir m_media;
    QString m_video; // 4 s, picture and sound, an MKV

private slots:
    void initTestCase()
    {
        m_tools = std::make_unique<ToolFolder>();
        m_tools->useRealFfmpeg();
        m_video = m_media.filePath("video.mkv");
        QVERIFY(makeVideo(m_video, 4, 320, 240));
    }
    void cleanupTestCase() { m_tools.reset(); }

    // A volume too full for the new output: ffmpeg 5.1 exits 0 after "Error writing trailer … No
    // space left on device" for AVI; the job fails, and the earlier output of the same source and
    // preset and the user's other file are there byte for byte.
    void fullVolume_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<QString>("message");
        QTest::newRow("AVI (ffmpeg exits 0)") << "columbus_avi"
                                              << "нет места на диске: Film.avi";
        QTest::newRow("MP4 720p") << "mp4_720"
                                  << "нет места на диске: Film.mp4";
    }
    void fullVolume()
    {
        QFETCH(QString, presetId);
        QFETCH(QString, message);
        TestVolumes::TmpfsVolume volume(8 * 1024 * 1024);
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        const QString folder = volume.path();
        QVERIFY(QFile::copy(m_video, folder + "/Film.mkv"));
        ConversionQueue queue;
        queue.settings()->setPresetId(presetId);
        queue.settings()->setOutputDirectory(url(folder));
        const Job &first = convertOnce(queue, folder + "/Film.mkv");
        QVERIFY2(first.state() == Job::State::Done, qPrintable(first.message()));
        QVERIFY(fillLeaving(folder, 16 * 1024));
        const QMap<QString, QByteArray> before = contents(folder);

        const Job &again = convertOnce(queue, folder + "/Film.mkv");
        QCOMPARE(again.state(), Job::State::Failed);
        QCOMPARE(again.message(), message);
        QCOMPARE(contents(folder), before); // no hidden file left, the earlier output untouched
    }

    // A rate-capped preset whose output cannot fit fails before ffmpeg starts, naming the figure.
    void notEnoughRoomBeforeTheFirstByte()
    {
        TestVolumes::TmpfsVolume volume(2 * 1024 * 1024);
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        const QString source = m_media.filePath("long.mkv");
        // Ten minutes of a tiny picture: the estimate at 1.2 Mbit/s is some 90 MB.
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=size=16x16:rate=1:duration=600", "-c:v", "libx264",
                        "-preset", "ultrafast", source}));
        ConversionQueue queue;
        queue.settings()->setPresetId("compact");
        queue.settings()->setOutputDirectory(url(volume.path()));
        QElapsedTimer timer;
        timer.start();
        // Started in the same turn as it is listed, before the list's probe can answer: the check
        // of the whole batch cannot count it, and the run's own check refuses it.
        queue.list()->add({url(source)});
        runBatch(queue, slowMachineMs);
        const Job &job = *queue.list()->jobList().constLast();
        QCOMPARE(job.state(), Job::State::Failed);
        QVERIFY2(job.message().startsWith(QStringLiteral("не хватит места: нужно до 9")),
                 qPrintable(job.message()));
        QVERIFY2(job.message().contains(QStringLiteral(", свободно 2")), qPrintable(job.message()));
        QCOMPARE(queue.runner()->log(), QStringList()); // ffmpeg never ran
        QCOMPARE(entries(volume.path()), QStringList());
    }

    // A source cut short (an interrupted download) converts to its end and ffmpeg exits 0: the job
    // fails and says where the source ends; the earlier output stays as it was.
    void sourceCutShort_data()
    {
        QTest::addColumn<QString>("container");
        QTest::newRow("MKV") << "mkv";
        QTest::newRow("MP4, index first") << "mp4";
    }
    void sourceCutShort()
    {
        QFETCH(QString, container);
        QTemporaryDir dir;
        const QString source = dir.filePath("Film." + container);
        QVERIFY(ffmpeg({"-i", m_video, "-c", "copy", "-movflags", "+faststart", source}));
        ConversionQueue queue;
        queue.settings()->setPresetId("columbus");
        const Job &first = convertOnce(queue, source);
        QVERIFY2(first.state() == Job::State::Done, qPrintable(first.message()));
        const QString output = dir.filePath("Tarnel Converted/Film.mp4");
        const QByteArray earlier = readFile(output);
        QVERIFY(!earlier.isEmpty());

        // The same file, half of it.
        const QByteArray whole = readFile(source);
        QVERIFY(writeFile(source, whole.left(whole.size() / 2)));
        const Job &again = convertOnce(queue, source);
        QCOMPARE(again.state(), Job::State::Failed);
        QVERIFY2(QRegularExpression(QStringLiteral("^источник обрывается на 0:0[1-3] из 0:04 — файл "
                                                   "недокачан или повреждён$"))
                     .match(again.message())
                     .hasMatch(),
                 qPrintable(again.message()));
        QCOMPARE(readFile(output), earlier);
        QCOMPARE(entries(dir.filePath("Tarnel Converted")), QStringList{"Film.mp4"});
    }

    // A car copy and a phone copy of one source: another preset's output of the same extension is
    // another file, in this window (its records) and in the next (the mark on the file).
    void anotherPresetIsAnotherFile()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("Film.mkv");
        QVERIFY(QFile::copy(m_video, source));
        const QString folder = dir.filePath("Tarnel Converted");
        ConversionQueue queue;
        queue.settings()->setPresetId("columbus");
        QCOMPARE(convertOnce(queue, source).state(), Job::State::Done);
        const QByteArray car = readFile(folder + "/Film.mp4");
        queue.settings()->setPresetId("mp4_720");
        const Job &phone = convertOnce(queue, source);
        QCOMPARE(phone.state(), Job::State::Done);
        QCOMPARE(phone.outputURL().fileName(), QStringLiteral("Film (Tarnel).mp4"));
        QCOMPARE(readFile(folder + "/Film.mp4"), car);

        ConversionQueue later; // a later launch knows the files by their marks
        later.settings()->setPresetId("compact");
        QCOMPARE(convertOnce(later, source).outputURL().fileName(), QStringLiteral("Film (Tarnel 2).mp4"));
        later.settings()->setPresetId("columbus");
        const Job &carAgain = convertOnce(later, source);
        QCOMPARE(carAgain.outputURL().fileName(), QStringLiteral("Film.mp4")); // its own: replaced
        QCOMPARE(entries(folder), (QStringList{"Film (Tarnel 2).mp4", "Film (Tarnel).mp4", "Film.mp4"}));
        QVERIFY(EngineTesting::duration(probe(folder + "/Film (Tarnel).mp4")) > 3);
    }

    // The process's file-size limit: ffmpeg killed by SIGXFSZ, or told EFBIG when the signal is
    // ignored ("File too large"), fails as the process's own limit, not as the volume's, a full
    // volume nor "код 25".
    void sizeLimit_data()
    {
        QTest::addColumn<QByteArray>("wrapper");
        QTest::newRow("killed by SIGXFSZ") << QByteArray("ulimit -f 64; exec /usr/bin/ffmpeg \"$@\"");
        QTest::newRow("EFBIG") << QByteArray("trap '' XFSZ; ulimit -f 64; exec /usr/bin/ffmpeg \"$@\"");
    }
    void sizeLimit()
    {
        QFETCH(QByteArray, wrapper);
        ToolFolder tools;
        tools.setScript(wrapper);
        QTemporaryDir dir;
        const QString source = dir.filePath("Film.mkv");
        QVERIFY(QFile::copy(m_video, source));
        ConversionQueue queue;
        queue.settings()->setPresetId("mp4_1080");
        const Job &job = convertOnce(queue, source);
        QCOMPARE(job.state(), Job::State::Failed);
        QCOMPARE(job.message(), ConversionRun::processLimitText("Film.mp4"));
        QCOMPARE(entries(dir.filePath("Tarnel Converted")), QStringList());
    }

    // Any other signal is told by its name.
    void otherSignal()
    {
        ToolFolder tools;
        tools.setScript("put x; kill -SEGV $$");
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("a.mkv"), "x"));
        ConversionQueue queue;
        const Job &job = convertOnce(queue, dir.filePath("a.mkv"));
        QCOMPARE(job.state(), Job::State::Failed);
        QCOMPARE(job.message(), QStringLiteral("ffmpeg прерван сигналом SIGSEGV"));
        QCOMPARE(entries(dir.filePath("Tarnel Converted")), QStringList());
    }

    // The output is flushed before it takes its name and the folder after; the row says so
    // meanwhile, and the job is done only afterwards.
    void flushedBeforeDone()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("Film.mkv");
        QVERIFY(QFile::copy(m_video, source));
        const QString destination = dir.filePath("Tarnel Converted/Film.mp3");
        QMutex lock;
        QList<QByteArray> flushed;
        QList<bool> destinationThere;
        ConversionRun::setFlushObserverForTesting([&](const QByteArray &path) {
            QMutexLocker locker(&lock);
            flushed.append(path);
            destinationThere.append(QFileInfo::exists(destination));
        });
        ConversionQueue queue;
        queue.settings()->setPresetId("mp3");
        queue.list()->add({url(source)});
        QVERIFY(waitForProbes(queue));
        const Job *job = queue.list()->jobList().at(0).get();
        QList<Job::State> statesWhileSaving;
        connect(job, &Job::savingChanged, this, [&] {
            if (job->isSaving())
                statesWhileSaving.append(job->state());
        });
        QVERIFY(runBatch(queue, slowMachineMs));
        ConversionRun::setFlushObserverForTesting({});
        QCOMPARE(job->state(), Job::State::Done);
        QCOMPARE(statesWhileSaving, QList<Job::State>{Job::State::Running});
        QVERIFY(!job->isSaving());
        QMutexLocker locker(&lock);
        QCOMPARE(flushed.size(), 2);
        QVERIFY2(ConversionRun::isTemporaryName(flushed.at(0).mid(flushed.at(0).lastIndexOf('/') + 1)),
                 flushed.at(0).constData());
        QCOMPARE(flushed.at(1), QFile::encodeName(dir.filePath("Tarnel Converted")));
        QCOMPARE(destinationThere, (QList<bool>{false, true}));
    }

    // "Остановить" while the output is flushed (a slow stick, held here by the flush itself) ends
    // the job at once, cancelled; the window goes on meanwhile, and the file never takes its name.
    void stopWhileFlushing()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("Film.mkv");
        QVERIFY(QFile::copy(m_video, source));
        QMutex lock;
        QWaitCondition release;
        bool released = false;
        std::atomic_bool flushing{false};
        ConversionRun::setFlushObserverForTesting([&](const QByteArray &) {
            flushing = true;
            QMutexLocker locker(&lock);
            while (!released)
                release.wait(&lock);
        });
        ConversionQueue queue;
        queue.settings()->setPresetId("mp3");
        queue.list()->add({url(source)});
        QVERIFY(waitForProbes(queue));
        QSignalSpy ended(queue.runner(), &BatchRunner::batchFinished);
        queue.runner()->start();
        QTRY_VERIFY_WITH_TIMEOUT(flushing.load(), slowMachineMs);
        const Job *job = queue.list()->jobList().at(0).get();
        QCOMPARE(job->state(), Job::State::Running);
        QVERIFY(job->isSaving());
        QElapsedTimer timer;
        timer.start();
        queue.runner()->stop();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(job->state(), Job::State::Cancelled);
        {
            QMutexLocker locker(&lock);
            released = true;
            release.wakeAll();
        }
        // The flush ends in the background; the hidden file is removed then, nothing takes a name.
        QTRY_COMPARE_WITH_TIMEOUT(entries(dir.filePath("Tarnel Converted")), QStringList(), 10000);
        ConversionRun::setFlushObserverForTesting({});
    }

    // One ffmpeg at a time, but the next job converts while the one before is saved: the first
    // job's flush is held here (a slow stick); the second starts and converts meanwhile, the first
    // reads «Сохранение на диск…» (Running, saving) until its flush ends, then both are done and
    // the batch ends after the last save.
    void nextConvertsWhileSaving()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath("First.mkv"), second = dir.filePath("Second.mkv");
        QVERIFY(QFile::copy(m_video, first));
        QVERIFY(QFile::copy(m_video, second));
        QMutex lock;
        QWaitCondition release;
        bool released = false;
        std::atomic_int held{0};
        // The first flush is the first job's output, under its hidden name: hold that one alone.
        ConversionRun::setFlushObserverForTesting([&](const QByteArray &) {
            if (held.fetch_add(1) != 0)
                return;
            QMutexLocker locker(&lock);
            while (!released)
                release.wait(&lock);
        });
        QVERIFY(QDir().mkpath(dir.filePath("out")));
        ConversionQueue queue;
        queue.settings()->setPresetId("mp3");
        queue.settings()->setOutputDirectory(url(dir.filePath("out")));
        // Released before the queue goes, whatever happens.
        const auto unhold = qScopeGuard([&] {
            {
                QMutexLocker locker(&lock);
                released = true;
                release.wakeAll();
            }
            ConversionRun::setFlushObserverForTesting({});
        });
        queue.list()->add({url(first), url(second)});
        QVERIFY(waitForProbes(queue));
        QStringList events;
        connect(queue.runner(), &BatchRunner::jobStarted, this, [&](Job *job) { events << "start " + job->name(); });
        connect(queue.runner(), &BatchRunner::jobFinished, this, [&](Job *job) { events << "end " + job->name(); });
        connect(queue.runner(), &BatchRunner::batchFinished, this, [&] { events << "finished"; });
        const Job *a = queue.list()->jobList().at(0).get();
        const Job *b = queue.list()->jobList().at(1).get();
        queue.runner()->start();
        QTRY_VERIFY_WITH_TIMEOUT(held.load() > 0, slowMachineMs);
        // The second converts while the first is saved, and goes as far as its own save.
        QTRY_VERIFY_WITH_TIMEOUT(b->state() != Job::State::Waiting, slowMachineMs);
        QCOMPARE(a->state(), Job::State::Running);
        QVERIFY(a->isSaving());
        QVERIFY(queue.runner()->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(b->state() == Job::State::Done, slowMachineMs);
        QCOMPARE(a->state(), Job::State::Running);
        QVERIFY(a->isSaving());
        QCOMPARE(events, (QStringList{"start First.mkv", "start Second.mkv", "end Second.mkv"}));
        {
            QMutexLocker locker(&lock);
            released = true;
            release.wakeAll();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runner()->isRunning(), slowMachineMs);
        QCOMPARE(a->state(), Job::State::Done);
        QVERIFY(!a->isSaving());
        QCOMPARE(events, (QStringList{"start First.mkv", "start Second.mkv", "end Second.mkv", "end First.mkv",
                                      "finished"}));
        QCOMPARE(entries(dir.filePath("out")), (QStringList{"First.mp3", "Second.mp3"}));
        QCOMPARE(queue.list()->doneCount(), 2);
    }

    // The container's index, read from the file's layout: complete files of each muxer have it;
    // the same files cut (as on a full volume) do not.
    void containerIndex_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("mp4") << "mp4"
                             << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"};
        QTest::newRow("mp4, index first")
            << "mp4" << QStringList{"-c:v", "libx264", "-preset",   "ultrafast",
                                    "-c:a", "aac",     "-movflags", "+faststart"};
        QTest::newRow("m4a") << "m4a" << QStringList{"-vn", "-c:a", "aac"};
        QTest::newRow("avi") << "avi" << QStringList{"-c:v", "mpeg4", "-c:a", "libmp3lame"};
        QTest::newRow("mpg (vob)") << "mpg" << QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"};
    }
    void containerIndex()
    {
        QFETCH(QString, ext);
        QFETCH(QStringList, options);
        QTemporaryDir dir;
        const QString path = dir.filePath("out." + ext);
        QVERIFY(ffmpeg(QStringList{"-i", m_video} + options + QStringList{path}));
        const QByteArray native = QFile::encodeName(path);
        QCOMPARE(OutputCheck::index(native, ext), OutputCheck::Index::Present);
        const QByteArray whole = readFile(path);
        for (const double part : {0.5, 0.9, 0.999}) {
            QVERIFY(writeFile(path, whole.left(qsizetype(double(whole.size()) * part))));
            QCOMPARE(OutputCheck::index(native, ext), OutputCheck::Index::Missing);
        }
        QVERIFY(writeFile(path, whole + "x"));
        QCOMPARE(OutputCheck::index(native, ext), OutputCheck::Index::Missing);
        QCOMPARE(OutputCheck::index(native, "mp3"), OutputCheck::Index::NotChecked);
    }

    // An MP4-family output is read back from its own index: what it tells matches what ffprobe
    // reads from the same file; a file cut short, fragmented or of another container tells nothing
    // (ffprobe reads those).
    void containerFacts_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("told");
        const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast"};
        QTest::newRow("mp4") << "mp4" << h264 + QStringList{"-c:a", "aac"} << true;
        QTest::newRow("mp4, index first") << "mp4" << h264 + QStringList{"-c:a", "aac", "-movflags", "+faststart"}
                                          << true;
        QTest::newRow("mp4, picture only") << "mp4" << h264 + QStringList{"-an"} << true;
        QTest::newRow("mp4, two sounds") << "mp4"
                                         << QStringList{"-map", "0:v", "-map", "0:a", "-map", "0:a"} + h264 +
                                                QStringList{"-c:a", "aac"}
                                         << true;
        QTest::newRow("m4a") << "m4a" << QStringList{"-vn", "-c:a", "aac"} << true;
        QTest::newRow("mov") << "mov" << h264 + QStringList{"-c:a", "aac"} << true;
        QTest::newRow("mp4, fragmented") << "mp4"
                                         << h264 + QStringList{"-c:a", "aac", "-movflags", "+frag_keyframe+empty_moov"}
                                         << false;
        QTest::newRow("avi") << "avi" << QStringList{"-c:v", "mpeg4", "-c:a", "libmp3lame"} << false;
    }
    void containerFacts()
    {
        QFETCH(QString, ext);
        QFETCH(QStringList, options);
        QFETCH(bool, told);
        QTemporaryDir dir;
        const QString path = dir.filePath("out." + ext);
        QVERIFY(ffmpeg(QStringList{"-i", m_video} + options + QStringList{path}));
        const QByteArray native = QFile::encodeName(path);
        const std::optional<MediaInfo> facts = OutputCheck::containerFacts(native, ext);
        QCOMPARE(facts.has_value(), told);
        if (!told)
            return;
        const MediaInfo probed = MediaInfo::probe(path);
        QCOMPARE(facts->width > 0 || !facts->videoCodec.isEmpty(), probed.width > 0 || !probed.videoCodec.isEmpty());
        QCOMPARE(facts->width, probed.width);
        QCOMPARE(facts->height, probed.height);
        QCOMPARE(facts->tracks.size(), probed.tracks.size());
        QVERIFY2(qAbs(facts->duration - probed.duration) < 0.05,
                 qPrintable(QStringLiteral("%1 against %2").arg(facts->duration).arg(probed.duration)));
        // So the verdict is the same whichever read it.
        const OutputCheck::Expectation wanted{true, true, 4.0};
        QCOMPARE(OutputCheck::verdict(*facts, OutputCheck::index(native, ext), wanted),
                 OutputCheck::verdict(probed, OutputCheck::index(native, ext), wanted));

        const QByteArray whole = readFile(path);
        for (const double part : {0.5, 0.9, 0.999}) {
            QVERIFY(writeFile(path, whole.left(qsizetype(double(whole.size()) * part))));
            QVERIFY(!OutputCheck::containerFacts(native, ext));
        }
    }

    // What the read-back accepts: a frame or the encoders' priming short of the source, or longer.
    void verdict_data()
    {
        QTest::addColumn<double>("source");
        QTest::addColumn<double>("output");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QString>("expected");
        const QString fine;
        QTest::newRow("equal") << 60.0 << 60.0 << true << true << fine;
        QTest::newRow("one frame at 25 fps short") << 60.0 << 59.96 << true << true << fine;
        QTest::newRow("AAC priming and a frame") << 60.0 << 59.917 << true << true << fine;
        QTest::newRow("one frame of a 1-fps slide show short") << 60.0 << 59.0 << true << true << fine;
        QTest::newRow("longer than the probe's figure") << 60.0 << 93.5 << true << true << fine;
        QTest::newRow("unknown source duration") << 0.0 << 12.0 << true << true << fine;
        QTest::newRow("unknown source duration, no length to read")
            << 0.0 << 0.0 << true << true << "готовый файл не удалось проверить: неизвестна длина";
        QTest::newRow("half") << 60.0 << 29.6 << true << true
                              << "источник обрывается на 0:30 из 1:00 — файл недокачан или повреждён";
        QTest::newRow("two seconds short")
            << 3600.0 << 3598.0 << true << true
            << "источник обрывается на 59:58 из 1:00:00 — файл недокачан или повреждён";
        QTest::newRow("no picture") << 60.0 << 60.0 << false << true << "в готовом файле нет видео";
        QTest::newRow("no sound") << 60.0 << 60.0 << true << false << "в готовом файле нет звука";
    }
    void verdict()
    {
        QFETCH(double, source);
        QFETCH(double, output);
        QFETCH(bool, video);
        QFETCH(bool, audio);
        QFETCH(QString, expected);
        MediaInfo read;
        read.duration = output;
        if (video) {
            read.width = 720;
            read.videoCodec = "h264";
        }
        if (audio)
            read.tracks.append(AudioTrack());
        OutputCheck::Expectation wanted;
        wanted.video = true;
        wanted.audio = true;
        wanted.sourceSeconds = source;
        QCOMPARE(OutputCheck::verdict(read, OutputCheck::Index::Present, wanted), expected);
        QCOMPARE(OutputCheck::verdict(MediaInfo(), OutputCheck::Index::NotChecked, wanted),
                 QStringLiteral("готовый файл не читается"));
        QCOMPARE(OutputCheck::verdict(read, OutputCheck::Index::Missing, wanted),
                 QStringLiteral("готовый файл не дописан: нет индекса"));
    }
};

QTEST_MAIN(PromiseTest)
#include "tst_promise.moc"
