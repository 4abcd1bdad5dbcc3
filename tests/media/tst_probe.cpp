// The media probe on real files that the test makes with ffmpeg.
#include "mediainfo.h"
#include "tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <filesystem>

// Each test probes files that initTestCase makes once in m_dir with ffmpeg, so every slot after it
// depends on that setup having passed and on ffmpeg and ffprobe being on the path.
class TestProbe : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Joining "." gives the temporary folder itself, which the folder row of the unreadable-source
    // test relies on.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Runs ffmpeg with "-y" so it overwrites existing outputs and "-v error" so stderr holds only
    // errors, which become the failure message.
    void ffmpeg(const QStringList &args)
    {
        QProcess p;
        // With stdin taken from the null device, ffmpeg cannot stop to wait for console input.
        p.setStandardInputFile(QProcess::nullDevice());
        p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args);
        // Allows up to 300000 ms, five minutes, for one encode.
        QVERIFY(p.waitForFinished(300000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Tools::ffprobe().has_value());
        // The video source is a 2-second 320×240 test pattern at 25 frames per second; the two
        // sine sources are 2-second tones that differ only in pitch.
        const QStringList video = {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2"};
        const QStringList sine440 = {"-f", "lavfi", "-i", "sine=f=440:d=2"};
        const QStringList sine880 = {"-f", "lavfi", "-i", "sine=f=880:d=2"};
        QFile srt(path("sub.srt"));
        QVERIFY(srt.open(QIODevice::WriteOnly));
        // The cue text is Cyrillic so the subtitle stream carries non-ASCII text.
        srt.write("1\n00:00:00,000 --> 00:00:01,000\nПривет\n");
        srt.close();

        // video, subtitle, audio "rus" (stereo), audio "eng" (mono)
        ffmpeg(video + sine440 + sine880 +
               QStringList{"-i",
                           path("sub.srt"),
                           "-map",
                           "0",
                           "-map",
                           "3",
                           "-map",
                           "1",
                           "-map",
                           "2",
                           "-c:v",
                           "libx264",
                           "-preset",
                           "ultrafast",
                           "-c:a",
                           "aac",
                           "-ac:a:0",
                           "2",
                           "-ac:a:1",
                           "1",
                           "-c:s",
                           "srt",
                           "-metadata:s:a:0",
                           "language=rus",
                           "-metadata:s:a:0",
                           "title=Дубляж",
                           "-metadata:s:a:1",
                           "language=eng",
                           path("full.mkv")});
        // a cover picture stream listed before the main video
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:duration=1", "-frames:v", "1", path("cover.png")});
        // Inputs are cover.png (0), the test pattern (1) and the 440 Hz tone (2), mapped in that
        // order, so output stream 0 is the MJPEG picture, stream 1 the H.264 video and stream 2
        // the only audio.
        ffmpeg(QStringList{"-i", path("cover.png")} + video + sine440 +
               QStringList{"-map", "0", "-map", "1", "-map", "2", "-c:v:0", "mjpeg", "-c:v:1", "libx264",
                           "-preset", "ultrafast", "-c:a", "aac", path("cover.mkv")});
        ffmpeg(sine440 + QStringList{"-c:a", "libmp3lame", path("audio.mp3")});
        ffmpeg(video + QStringList{"-c:v", "libx264", "-preset", "ultrafast", path("silent.mp4")});
        QFile corrupt(path("corrupt.mkv"));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        // 4096 copies of one byte with no container header, so ffprobe finds no media in it.
        corrupt.write(QByteArray(4096, '\x5a'));
    }

    void videoSubtitleAndTwoAudioStreams()
    {
        const MediaInfo info = MediaInfo::probe(path("full.mkv"));
        // A 0.2 s margin allows for container and AAC padding around the 2-second sources.
        QVERIFY(qAbs(info.duration - 2.0) < 0.2);
        QCOMPARE(info.width, 320);
        QCOMPARE(info.height, 240);
        QCOMPARE(info.videoCodec, QStringLiteral("h264"));
        QCOMPARE(info.resolution(), QStringLiteral("320×240"));
        QCOMPARE(info.durationText(), QStringLiteral("0:02"));
        // full.mkv has four streams, but tracks lists only the two audio streams.
        QCOMPARE(info.tracks.size(), 2);
        // Ids count audio streams only: the audio sits at stream indexes 2 and 3 yet gets ids 0
        // and 1.
        QCOMPARE(info.tracks[0].id, 0);
        QCOMPARE(info.tracks[0].language, QStringLiteral("rus"));
        QCOMPARE(info.tracks[0].title, QStringLiteral("Дубляж"));
        QCOMPARE(info.tracks[0].channels, 2);
        QCOMPARE(info.tracks[1].id, 1);
        QCOMPARE(info.tracks[1].language, QStringLiteral("eng"));
        QCOMPARE(info.tracks[1].channels, 1);
    }

    // A one-frame picture track listed before the main video is not the picture the row shows.
    void coverBeforeTheMainVideo()
    {
        const MediaInfo info = MediaInfo::probe(path("cover.mkv"));
        QCOMPARE(info.width, 320);
        QCOMPARE(info.height, 240);
        QCOMPARE(info.videoCodec, QStringLiteral("h264"));
        // videoStream is the index among all streams (1, after the cover at 0), and videoOrdinal
        // the position among video streams, also 1 because the cover is video stream 0.
        QCOMPARE(info.videoStream, 1);
        QCOMPARE(info.videoOrdinal, 1);
        QCOMPARE(info.tracks.size(), 1);
    }

    void audioOnlyAndVideoOnly()
    {
        const MediaInfo audio = MediaInfo::probe(path("audio.mp3"));
        QVERIFY(audio.duration > 1.5);
        QCOMPARE(audio.width, 0);
        // With no video, the resolution text is a dash rather than "0×0".
        QCOMPARE(audio.resolution(), QStringLiteral("—"));
        QCOMPARE(audio.videoCodec, QString());
        QCOMPARE(audio.tracks.size(), 1);

        const MediaInfo silent = MediaInfo::probe(path("silent.mp4"));
        QCOMPARE(silent.width, 320);
        // A file with no audio yields an empty track list, not an error.
        QVERIFY(silent.tracks.isEmpty());
    }

    void unreadableSourcesGiveTheEmptyRecord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("corrupt") << "corrupt.mkv";
        QTest::newRow("missing") << "no-such-file.mkv";
        // Joins to the temporary folder itself, so the probe is pointed at a directory.
        QTest::newRow("a folder") << ".";
    }

    void unreadableSourcesGiveTheEmptyRecord()
    {
        QFETCH(QString, name);
        const MediaInfo info = MediaInfo::probe(path(name));
        QCOMPARE(info.duration, 0.0);
        QCOMPARE(info.width, 0);
        QVERIFY(info.tracks.isEmpty());
    }

    // Names reach ffprobe intact, whatever they hold, also under a comma-decimal locale.
    void awkwardNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("spaces and quotes") << QByteArray("a 'b' \"c\" $HOME `d`.mp3");
        QTest::newRow("cyrillic") << QByteArray("Фильм «Ёлка».mp3");
        QTest::newRow("leading dash") << QByteArray("-i.mp3");
        QTest::newRow("colon") << QByteArray("file:name.mp3");
        // Bytes that are not valid UTF-8 are why names travel as QByteArray and are joined as raw
        // bytes below.
        QTest::newRow("not UTF-8") << QByteArray("bad \xff\xfe name.mp3");
    }

    void awkwardNames()
    {
        QFETCH(QByteArray, name);
        // Built from encoded bytes so the invalid UTF-8 row keeps its exact bytes instead of
        // passing through QString.
        const QByteArray target = QFile::encodeName(m_dir.path()) + '/' + name;
        std::error_code error;
        // The error_code overload reports failure through error instead of throwing.
        std::filesystem::copy_file(QFile::encodeName(path("audio.mp3")).toStdString(), target.toStdString(),
                                   std::filesystem::copy_options::overwrite_existing, error);
        QVERIFY(!error);
        // This locale uses a comma as the decimal separator, so a duration such as "2.0" must
        // still be read correctly; the check fails if the locale is not installed.
        QVERIFY(std::setlocale(LC_ALL, "ru_RU.UTF-8"));
        const MediaInfo info = MediaInfo::probe(target);
        // The locale is restored before any check can fail, so later tests run under "C".
        std::setlocale(LC_ALL, "C");
        std::filesystem::remove(target.toStdString(), error);
        QVERIFY(info.duration > 1.5);
        QCOMPARE(info.tracks.size(), 1);
    }

    void relativePathsAreMadeAbsolute()
    {
        const QString old = QDir::currentPath();
        // The relative name "audio.mp3" only resolves while the current folder is the temporary
        // one.
        QDir::setCurrent(m_dir.path());
        const MediaInfo info = MediaInfo::probe(QStringLiteral("audio.mp3"));
        // Restored before the check so a failure does not leave later tests in the wrong folder.
        QDir::setCurrent(old);
        QVERIFY(info.duration > 1.5);
    }

    void withoutFfprobeNothingStarts()
    {
        QTemporaryDir empty;
        const QString shell = empty.filePath("shell");
        QFile f(shell);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        Tools::setSearchPathsForTesting({empty.path()});
        Tools::setShellForTesting(shell);
        const MediaInfo info = MediaInfo::probe(path("full.mkv"));
        // The test hooks are reset before the checks so a failure cannot leave later tests without
        // the real tool lookup.
        Tools::setSearchPathsForTesting({});
        Tools::setShellForTesting({});
        QCOMPARE(info.duration, 0.0);
        QVERIFY(info.tracks.isEmpty());
    }

    void arguments()
    {
        // The path comes last, after "-of json", and the requested fields are fixed exactly, so
        // any change to the field list must be mirrored here.
        QCOMPARE(MediaInfo::probeArguments("/v/Film.mkv"),
                 (QStringList{
                     "-v", "error", "-show_entries",
                     "format=duration,format_name:stream=index,codec_type,codec_name,codec_tag_string,width,height,"
                     "channels,sample_rate,sample_aspect_ratio,field_order,color_transfer,color_primaries,"
                     "color_space,pix_fmt,start_time,duration,nb_frames,avg_frame_rate:stream_disposition="
                     "attached_pic,still_image,comment,visual_impaired,hearing_impaired:stream_tags=language,title,DURATION,timecode:stream_side_data="
                     "rotation",
                     "-of", "json", "/v/Film.mkv"}));
    }
};

// Runs the tests under a QCoreApplication with no GUI; the moc include is needed because TestProbe
// is a Q_OBJECT defined in this .cpp file.
QTEST_GUILESS_MAIN(TestProbe)
#include "tst_probe.moc"
