// The run converts with the argument list adapted to what the job's probe found in the source.
#include "conversionrun.h"
#include "enginetesting.h"

#include <QtTest>

using namespace EngineTesting;

namespace {
constexpr int slowMachineMs = 60000;
} // namespace

class TestAdaptedRun : public QObject
{
    Q_OBJECT

private slots:
    // A one-frame picture track before the video: the row shows the video's facts and the
    // output is made of the video, not of the picture.
    void pictureTrackBeforeTheVideo()
    {
        ToolFolder tools;
        tools.useRealFfmpeg();
        QTemporaryDir dir;
        const QString picture = dir.filePath("picture.png");
        const QString source = dir.filePath("Film.mkv");
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=red:size=64x64", "-frames:v", "1", picture}));
        QVERIFY(ffmpeg({"-i",           picture,
                        "-f",           "lavfi",
                        "-i",           "testsrc2=size=320x180:rate=25:duration=1",
                        "-f",           "lavfi",
                        "-i",           "sine=duration=1",
                        "-map",         "0",
                        "-map",         "1",
                        "-map",         "2",
                        "-c:v:0",       "mjpeg",
                        "-c:v:1",       "libx264",
                        "-preset",      "ultrafast",
                        "-pix_fmt:v:1", "yuv420p",
                        "-c:a",         "aac",
                        source}));
        ConversionQueue queue;
        queue.settings()->setPresetId("compact");
        queue.list()->add({url(source)});
        QVERIFY(waitForProbes(queue));
        const Job *job = queue.list()->jobList().at(0).get();
        QCOMPARE(job->info().resolution(), QStringLiteral("320×180"));
        QCOMPARE(job->info().videoCodec, QStringLiteral("h264"));
        QVERIFY(runBatch(queue, slowMachineMs));
        QVERIFY2(job->state() == Job::State::Done, qPrintable(job->message()));

        QProcess p;
        p.start("/usr/bin/ffprobe", {"-v", "error", "-count_packets", "-show_entries",
                                     "stream=codec_type,width,height,nb_read_packets", "-of", "csv=p=0",
                                     job->outputURL().toLocalFile()});
        QVERIFY(p.waitForFinished(slowMachineMs));
        const QStringList streams = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split('\n');
        QCOMPARE(streams.size(), 2);
        // The 320×180 motion, inside the 854×480 box as it is (the cover is 64×64).
        QCOMPARE(streams[0].section(',', 0, 2), QStringLiteral("video,320,180"));
        QVERIFY2(streams[0].section(',', 3).toInt() >= 20, qPrintable(streams[0]));
        QCOMPARE(streams[1].section(',', 0, 0), QStringLiteral("audio"));
    }

    // The arguments ffmpeg receives for an upright phone video: the picture fits the box.
    void uprightVideoArguments()
    {
        ToolFolder tools;
        QTemporaryDir dir;
        const QString plain = dir.filePath("plain.mp4");
        const QString source = dir.filePath("Phone.mp4");
        // Taller than the box's 1280 once turned: brought to the box (a smaller one keeps its size).
        QVERIFY(makeVideo(plain, 0.5, 1920, 1080));
        QVERIFY(ffmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", source}));
        tools.setScript("for a; do printf '%s\\n' \"$a\"; done > '" +
                        QFile::encodeName(tools.path("arguments")) + "'\nput x");
        ConversionQueue queue;
        queue.settings()->setPresetId("mp4_720");
        queue.list()->add({url(source)});
        QVERIFY(waitForProbes(queue));
        QVERIFY(runBatch(queue, slowMachineMs));
        QCOMPARE(queue.list()->jobList().at(0)->state(), Job::State::Done);
        const QStringList received = QString::fromUtf8(readFile(tools.path("arguments"))).split('\n');
        const qsizetype vf = received.indexOf("-vf");
        QVERIFY(vf > 0);
        QCOMPARE(received.at(vf + 1),
                 QStringLiteral(
                     "scale='if(gte(iw,ih),1280,-2)':'if(gte(iw,ih),-2,1280)',setsar=1,format=yuv420p"));
    }
};

QTEST_MAIN(TestAdaptedRun)
#include "tst_adaptedrun.moc"
