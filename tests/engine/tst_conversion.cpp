// Conversions with the real ffmpeg: what each preset promises, the audio stream that is kept,
// names that are not UTF-8, and that no file of the user's is replaced or lost.

#include "enginetesting.h"
#include "files.h"
#include "nativeurl.h"

#include <QtTest>

#include <filesystem>

using namespace EngineTesting;

// Each test builds its own ConversionQueue and temporary folders; the media made once in
// initTestCase are only read, or copied before a test works on them.
class ConversionTest : public QObject
{
    Q_OBJECT

private:
    // Owns the shared sources; they are removed when the test object is destroyed.
    QTemporaryDir m_media;
    QString m_video;  // 0.4 s, 160×120, one stereo audio stream
    // The three streams differ in length, so an output's duration tells which one was kept.
    QString m_tracks; // video plus three audio streams: fre 1 s, eng 3 s, rus 2 s

    // Converts `source` with `presetId` into `outputFolder`; returns the finished job's output path.
    QString convert(const QString &source, const QString &presetId, const QString &outputFolder,
                    TrackChoice choice = TrackChoice::First)
    {
        // A fresh queue per call, so one row's preset and track choice cannot reach the next.
        ConversionQueue queue;
        queue.settings()->setPresetId(presetId);
        queue.settings()->setTrackChoice(choice);
        queue.settings()->setOutputDirectory(url(outputFolder));
        queue.list()->add({url(source)});
        // What the source holds shapes the command line (a small picture is not enlarged): let
        // the probe answer first.
        if (!waitForProbes(queue))
            qWarning() << "no probe answer for" << source;
        // An empty path is the failure answer; every caller checks for it.
        if (!runBatch(queue))
            return {};
        // value(0) gives a null pointer on an empty list instead of asserting, which the check
        // below reports.
        const Job *job = queue.list()->jobList().value(0).get();
        if (!job || job->state() != Job::State::Done) {
            qWarning() << "job" << (job ? job->message() : QString());
            return {};
        }
        return job->outputURL().toLocalFile();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_media.isValid());
        m_video = m_media.filePath(QStringLiteral("video.mkv"));
        // 0.4 s keeps each of the eight preset rows quick.
        QVERIFY(makeVideo(m_video, 0.4));
        m_tracks = m_media.filePath(QStringLiteral("tracks.mkv"));
        // Audio streams in order fre, eng, rus lasting 1, 3 and 2 s, in FLAC; the video lasts 1 s.
        QVERIFY(ffmpeg({"-f",
                        "lavfi",
                        "-i",
                        "testsrc2=size=160x120:rate=25:duration=1",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=300:duration=1",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=600:duration=3",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=900:duration=2",
                        "-map",
                        "0:v",
                        "-map",
                        "1:a",
                        "-map",
                        "2:a",
                        "-map",
                        "3:a",
                        "-c:v",
                        "libx264",
                        "-preset",
                        "ultrafast",
                        "-c:a",
                        "flac",
                        "-metadata:s:a:0",
                        "language=fre",
                        "-metadata:s:a:1",
                        "language=eng",
                        "-metadata:s:a:2",
                        "language=rus",
                        m_tracks}));
    }

    void presetOutput_data()
    {
        QTest::addColumn<QString>("presetId");
        // A comma-separated list of the formats the demuxer covers, so every MP4-family output
        // reads the same.
        QTest::addColumn<QString>("format");     // ffprobe's format_name
        QTest::addColumn<QString>("videoCodec"); // empty: no video stream
        // The source is 160×120: the head-unit frame is always 720 wide; the general presets'
        // boxes hold the picture as it is (it is never enlarged).
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("audioCodec");
        QTest::addColumn<int>("sampleRate");
        // From the 160×120 source the head-unit presets give 720 wide, while the general ones keep
        // 160.
        QTest::newRow("columbus") << "columbus"
                                  << "mov,mp4,m4a,3gp,3g2,mj2"
                                  << "h264" << 720 << "aac" << 44100;
        QTest::newRow("columbus_avi") << "columbus_avi"
                                      << "avi"
                                      << "mpeg4" << 720 << "mp3" << 48000;
        QTest::newRow("columbus_mpeg2") << "columbus_mpeg2"
                                        << "mpeg"
                                        << "mpeg2video" << 720 << "mp2" << 48000;
        QTest::newRow("mp4_720") << "mp4_720"
                                 << "mov,mp4,m4a,3gp,3g2,mj2"
                                 << "h264" << 160 << "aac" << 48000;
        QTest::newRow("mp4_1080") << "mp4_1080"
                                  << "mov,mp4,m4a,3gp,3g2,mj2"
                                  << "h264" << 160 << "aac" << 48000;
        QTest::newRow("compact") << "compact"
                                 << "mov,mp4,m4a,3gp,3g2,mj2"
                                 << "h264" << 160 << "aac" << 48000;
        // No video column for the audio presets: width 0 is never read because videoCodec is
        // empty.
        QTest::newRow("mp3") << "mp3"
                             << "mp3"
                             << "" << 0 << "mp3" << 48000;
        QTest::newRow("m4a") << "m4a"
                             << "mov,mp4,m4a,3gp,3g2,mj2"
                             << "" << 0 << "aac" << 48000;
    }

    void presetOutput()
    {
        QFETCH(QString, presetId);
        QFETCH(QString, format);
        QFETCH(QString, videoCodec);
        QFETCH(int, width);
        QFETCH(QString, audioCodec);
        QFETCH(int, sampleRate);

        QTemporaryDir out;
        const QString output = convert(m_video, presetId, out.path());
        QVERIFY(!output.isEmpty());
        // The file name must end in the preset's own extension.
        QCOMPARE(QFileInfo(output).suffix(), Presets::byId(presetId).ext);
        const QJsonObject d = probe(output);
        QCOMPARE(d.value("format").toObject().value("format_name").toString(), format);

        const QList<QJsonObject> video = streams(d, "video");
        if (videoCodec.isEmpty()) {
            QVERIFY(video.isEmpty());
        } else {
            QCOMPARE(video.size(), 1);
            QCOMPARE(video[0].value("codec_name").toString(), videoCodec);
            QCOMPARE(video[0].value("width").toInt(), width);
        }
        const QList<QJsonObject> audio = streams(d, "audio");
        QCOMPARE(audio.size(), 1);
        QCOMPARE(audio[0].value("codec_name").toString(), audioCodec);
        // ffprobe's JSON gives sample_rate as a string, hence the conversion through toString.
        QCOMPARE(audio[0].value("sample_rate").toString().toInt(), sampleRate);
        // Every row expects 2 channels: the stereo source stays stereo.
        QCOMPARE(audio[0].value("channels").toInt(), 2);

        if (presetId == "columbus") {
            QCOMPARE(video[0].value("profile").toString(), QStringLiteral("Constrained Baseline"));
            QCOMPARE(video[0].value("level").toInt(), 30);
            // With the width of 720 this is the full 720×480 frame.
            QCOMPARE(video[0].value("height").toInt(), 480);
            QCOMPARE(video[0].value("sample_aspect_ratio").toString(), QStringLiteral("1:1"));
            QCOMPARE(video[0].value("r_frame_rate").toString(), QStringLiteral("25/1"));
            QCOMPARE(audio[0].value("profile").toString(), QStringLiteral("LC"));
            const QByteArray bytes = readFile(output);
            // The index atom comes before the media data, so a player can begin without reading to
            // the file's end.
            QVERIFY(bytes.indexOf("moov") >= 0);
            QVERIFY(bytes.indexOf("moov") < bytes.indexOf("mdat"));
        }
        // The AVI row must carry the XVID tag as well as the mpeg4 codec.
        if (presetId == "columbus_avi")
            QCOMPARE(video[0].value("codec_tag_string").toString(), QStringLiteral("XVID"));
        // Only the output is left in the folder: no temporary file.
        QCOMPARE(entries(out.path()), QStringList{QFileInfo(output).fileName()});
    }

    void trackChoice_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<double>("seconds"); // the kept stream's length tells which one it was
        // First keeps fre (1 s), Russian keeps rus (2 s), English keeps eng (3 s).
        QTest::newRow("first") << int(TrackChoice::First) << 1.0;
        QTest::newRow("russian") << int(TrackChoice::Russian) << 2.0;
        QTest::newRow("english") << int(TrackChoice::English) << 3.0;
    }

    void trackChoice()
    {
        QFETCH(int, choice);
        QFETCH(double, seconds);
        QTemporaryDir out;
        const QString output = convert(m_tracks, "m4a", out.path(), TrackChoice(choice));
        QVERIFY(!output.isEmpty());
        const QJsonObject d = probe(output);
        QCOMPARE(streams(d, "audio").size(), 1);
        // The candidate lengths are 1 s apart, so a 0.3 s tolerance still tells them apart despite
        // encoder padding.
        QVERIFY2(qAbs(duration(d) - seconds) < 0.3, qPrintable(QString::number(duration(d))));
    }

    void defaultFolderAndLog()
    {
        QTemporaryDir dir;
        // With no output folder set, the output goes to "Tarnel Converted" beside the source, and
        // only the last extension is replaced: Film.part1.mkv becomes Film.part1.mp3.
        const QString source = dir.filePath("Film.part1.mkv");
        QVERIFY(QFile::copy(m_video, source));
        ConversionQueue queue;
        queue.settings()->setPresetId("mp3");
        queue.list()->add({url(source)});
        QVERIFY(runBatch(queue));
        const Job *job = queue.list()->jobList().at(0).get();
        QCOMPARE(job->state(), Job::State::Done);
        const QString expected = dir.filePath("Tarnel Converted/Film.part1.mp3");
        QCOMPARE(job->outputURL(), url(expected));
        // A finished job reports progress of exactly 1 and the size the file has on disk.
        QCOMPARE(job->progress(), 1.0);
        QCOMPARE(job->outputSize(), QFileInfo(expected).size());
        QVERIFY(job->outputSize() > 0);
        // One log line per job, with file names only and no folders.
        QCOMPARE(queue.runner()->log(), QStringList{QStringLiteral("✓ Film.part1.mkv → Film.part1.mp3")});
        QCOMPARE(queue.list()->doneCount(), 1);
        QCOMPARE(queue.list()->lastDoneJob(), job);
    }

    // A source ffmpeg cannot read: its own error line is the message; nothing is left behind and
    // what stood at the destination before is still there.
    void failureKeepsExistingDestination()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("Broken.mkv");
        QVERIFY(writeFile(source, "not really media"));
        const QString existing = dir.filePath("Tarnel Converted/Broken.mp4");
        QVERIFY(QDir(dir.path()).mkdir("Tarnel Converted"));
        // The default preset makes .mp4, so this file is where Broken.mkv's output would go.
        QVERIFY(writeFile(existing, "the user's own file"));
        ConversionQueue queue;
        queue.list()->add({url(source)});
        QVERIFY(runBatch(queue));
        const Job *job = queue.list()->jobList().at(0).get();
        QCOMPARE(job->state(), Job::State::Failed);
        QVERIFY2(!job->message().isEmpty() && !job->message().startsWith("код"), qPrintable(job->message()));
        // The message must be a single line, as it is appended to the log entry.
        QVERIFY(!job->message().contains('\n'));
        QCOMPARE(queue.runner()->log(), QStringList{QStringLiteral("✗ Broken.mkv: ") + job->message()});
        // The user's file keeps its bytes: a failed run never replaces the destination.
        QCOMPARE(readFile(existing), QByteArray("the user's own file"));
        // entries() lists hidden folders too, so a partial output or a run's private folder left
        // behind would show here.
        QCOMPARE(entries(dir.filePath("Tarnel Converted")), QStringList{"Broken.mp4"});
    }

    // Output folder = the source's folder, same extension: the source is never the output,
    // however the folder is spelled.
    void sourceIsNeverTheOutput_data()
    {
        // Each spelling names the source's own folder: "" as it is, "/." and "/sub/.." through
        // path steps, and "link" as a symlink to it made in the temporary folder.
        QTest::addColumn<QString>("spelling"); // of the output folder, relative to the source's folder
        QTest::newRow("plain") << "";
        QTest::newRow("dot") << "/.";
        QTest::newRow("dot-dot") << "/sub/..";
        QTest::newRow("symlink") << "link";
    }

    void sourceIsNeverTheOutput()
    {
        QFETCH(QString, spelling);
        QTemporaryDir dir;
        const QString folder = dir.filePath("V");
        QVERIFY(QDir().mkpath(folder + "/sub"));
        const QString source = folder + "/Film.mp4";
        // The name says MP4 while the bytes are Matroska, so source and output share an extension.
        QVERIFY(QFile::copy(m_video, source)); // an mkv's bytes; ffmpeg reads it by content
        const QByteArray original = readFile(source);
        QString outputFolder = folder + spelling;
        if (spelling == "link") {
            outputFolder = dir.filePath("link");
            QVERIFY(QFile::link(folder, outputFolder));
        }
        ConversionQueue queue;
        queue.settings()->setOutputDirectory(url(outputFolder));
        queue.list()->add({url(source)});
        const Job *job = queue.list()->jobList().at(0).get();
        const Preset preset = queue.settings()->preset();
        // Naming is asked before the run: Film.mp4 itself is taken by the source, so the output
        // becomes "Film (Tarnel).mp4".
        const QByteArray destination = queue.list()->naming().decide(job->nativePath(), preset.id, preset.ext,
                                                                     queue.settings()->outputDirectoryPath()).path;
        QCOMPARE(QFile::decodeName(NativeUrl::fileName(destination)),
                 QStringLiteral("Film (Tarnel).mp4"));
        QVERIFY(runBatch(queue));
        QCOMPARE(job->state(), Job::State::Done);
        // Byte-for-byte the same source after the run.
        QCOMPARE(readFile(source), original);
        QVERIFY(QFileInfo(folder + "/Film (Tarnel).mp4").size() > 0);
        QCOMPARE(queue.runner()->log(), QStringList{QStringLiteral("✓ Film.mp4 → Film (Tarnel).mp4")});
    }

    // Another source's name: Film.mkv next to Film.mp4, both converted into their own folder.
    void otherSourcesAreNeverOutputs()
    {
        QTemporaryDir dir;
        const QString mkv = dir.filePath("Film.mkv");
        const QString mp4 = dir.filePath("Film.mp4");
        QVERIFY(makeVideo(mkv, 0.4));
        QVERIFY(makeVideo(mp4, 0.8));
        const QByteArray mp4Bytes = readFile(mp4);
        ConversionQueue queue;
        // Output folder = the sources' folder: Film.mkv would become Film.mp4, which is the other
        // source, so it gets "Film (Tarnel).mp4"; Film.mp4 then finds that name taken too and gets
        // "Film (Tarnel 2).mp4".
        queue.settings()->setOutputDirectory(url(dir.path()));
        queue.list()->add({url(mkv), url(mp4)});
        QVERIFY(runBatch(queue));
        QCOMPARE(queue.list()->jobList().at(0)->state(), Job::State::Done);
        QCOMPARE(queue.list()->jobList().at(1)->state(), Job::State::Done);
        QCOMPARE(readFile(mp4), mp4Bytes);
        QCOMPARE(queue.runner()->log(), (QStringList{QStringLiteral("✓ Film.mkv → Film (Tarnel).mp4"),
                                           QStringLiteral("✓ Film.mp4 → Film (Tarnel 2).mp4")}));
        // 0.4 and 0.8 s lie further apart than twice the 0.15 s tolerance, so the durations prove
        // which source made which output.
        QVERIFY(qAbs(duration(probe(dir.filePath("Film (Tarnel).mp4"))) - 0.4) < 0.15);
        QVERIFY(qAbs(duration(probe(dir.filePath("Film (Tarnel 2).mp4"))) - 0.8) < 0.15);
    }

    // Two sources with the same base name from different folders into one folder; then the first
    // again, which replaces its own earlier output.
    void sameBaseNameIntoOneFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("a"));
        QVERIFY(QDir(dir.path()).mkdir("b"));
        QVERIFY(QDir(dir.path()).mkdir("out"));
        const QString a = dir.filePath("a/Film.mkv");
        const QString b = dir.filePath("b/Film.mkv");
        // Lengths 1 s and 2 s, to tell the outputs apart below.
        QVERIFY(makeVideo(a, 1));
        QVERIFY(makeVideo(b, 2));
        ConversionQueue queue;
        queue.settings()->setPresetId("mp3");
        queue.settings()->setOutputDirectory(url(dir.filePath("out")));
        queue.list()->add({url(a), url(b)});
        QVERIFY(runBatch(queue));
        // The first job takes Film.mp3; the second finds it taken and gets "Film (Tarnel).mp3".
        QCOMPARE(queue.runner()->log(), (QStringList{QStringLiteral("✓ Film.mkv → Film.mp3"),
                                           QStringLiteral("✓ Film.mkv → Film (Tarnel).mp3")}));
        QVERIFY(qAbs(duration(probe(dir.filePath("out/Film.mp3"))) - 1) < 0.3);
        QVERIFY(qAbs(duration(probe(dir.filePath("out/Film (Tarnel).mp3"))) - 2) < 0.3);

        // Clearing the finished jobs and adding a again: its output goes back to Film.mp3,
        // replacing its own earlier file, not making a third.
        queue.list()->clearFinished();
        queue.list()->add({url(a)});
        QVERIFY(runBatch(queue));
        QCOMPARE(queue.runner()->log(), QStringList{QStringLiteral("✓ Film.mkv → Film.mp3")});
        // Sorted by code point: the space (0x20) after "Film" sorts before the dot (0x2E), so
        // "Film (Tarnel).mp3" comes first.
        QCOMPARE(entries(dir.filePath("out")), (QStringList{"Film (Tarnel).mp3", "Film.mp3"}));
    }

    // A file name and a folder name that are not UTF-8: found, probed, converted, written by bytes.
    void nonUtf8Names()
    {
        QTemporaryDir dir;
        // The byte 0xff never occurs in UTF-8, so these paths are kept as bytes rather than
        // QString.
        const QByteArray folder = QFile::encodeName(dir.path()) + "/dir\xff";
        const QByteArray source = folder + "/caf\xff.mkv";
        QVERIFY(std::filesystem::create_directory(folder.toStdString()));
        const QString plain = dir.filePath("plain.mkv");
        QVERIFY(makeVideo(plain));
        // Made under a plain name, then renamed byte for byte to the name ffmpeg would not be
        // given directly here.
        std::filesystem::rename(QFile::encodeName(plain).toStdString(), source.toStdString());

        // The folder walk must find the file and give back exactly its bytes.
        const QList<QUrl> found = MediaFiles::expand({NativeUrl::fromPath(folder)});
        QCOMPARE(found.size(), 1);
        QCOMPARE(NativeUrl::path(found[0]), source);
        ConversionQueue queue;
        queue.settings()->setPresetId("mp3");
        queue.list()->add(found);
        QCOMPARE(queue.list()->count(), 1);
        QVERIFY(waitForProbes(queue));
        QVERIFY(runBatch(queue));
        const Job *job = queue.list()->jobList().at(0).get();
        QCOMPARE(job->state(), Job::State::Done);
        // The output keeps the source's byte name with the new extension, inside "Tarnel
        // Converted" under the non-UTF-8 folder.
        const QByteArray output = folder + "/Tarnel Converted/caf\xff.mp3";
        QCOMPARE(NativeUrl::path(job->outputURL()), output);
        std::error_code error;
        QVERIFY(std::filesystem::file_size(output.toStdString(), error) > 0);
        QCOMPARE(job->outputSize(), qint64(std::filesystem::file_size(output.toStdString())));
        int count = 0;
        // Exactly one entry: the output, with no temporary file left beside it.
        for (auto &e : std::filesystem::directory_iterator((folder + "/Tarnel Converted").toStdString())) {
            Q_UNUSED(e);
            ++count;
        }
        QCOMPARE(count, 1);
        // QTemporaryDir cannot remove names that are not UTF-8.
        std::filesystem::remove_all(folder.toStdString(), error);
    }
};

// Runs with a QCoreApplication; these tests need no GUI.
QTEST_GUILESS_MAIN(ConversionTest)
#include "tst_conversion.moc"
