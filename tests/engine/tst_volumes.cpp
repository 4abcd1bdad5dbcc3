// Nothing of the user's is lost, on real volumes: a FAT32 image mounted through FUSE (case-
// insensitive, no extended attributes, no hard links) beside the ext4 folder the tests run in;
// names at the volume's limit; a folder that cannot be entered; leftovers of a killed program;
// two queues writing into one folder; sources that are not files or lack a stream.

#include "conversionrun.h"
#include "enginetesting.h"
#include "outputrecord.h"
#include "files.h"
#include "lockedfile.h"
#include "nativeurl.h"
#include "process.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <cerrno>
#include <clocale>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace EngineTesting;

static constexpr int slowMachineMs = 60000;

namespace {

// A FAT32 image mounted through FUSE for the test's lifetime.
class FatVolume
{
public:
    // readOnly: mounted as a write-protected stick is.
    explicit FatVolume(bool readOnly = false)
    {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            m_why = QStringLiteral("/dev/fuse cannot be opened");
            return;
        }
        const QString fusefat = QStandardPaths::findExecutable(QStringLiteral("fusefat"));
        const QString mkfs =
            QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"), {"/usr/sbin", "/sbin"});
        if (fusefat.isEmpty() || mkfs.isEmpty()) {
            m_why = QStringLiteral("fusefat or mkfs.vfat missing (scripts/install-deps)");
            return;
        }
        const QString image = m_dir.filePath(QStringLiteral("stick.img"));
        m_mount = m_dir.filePath(QStringLiteral("stick"));
        QDir().mkpath(m_mount);
        if (!QFile(image).open(QIODevice::WriteOnly) || !QFile(image).resize(64 * 1024 * 1024) ||
            QProcess::execute(mkfs, {"-F", "32", image}) != 0) {
            m_why = QStringLiteral("the image could not be made");
            return;
        }
        // In the foreground, as a child that the kernel ends with this process: a test killed on
        // its time bound leaves no mount behind.
        Processes::prepareChild(m_fuse);
        m_fuse.setProcessChannelMode(QProcess::ForwardedChannels);
        m_fuse.start(fusefat, {"-f", "-o", readOnly ? "ro" : "rw+", image, m_mount});
        for (int i = 0; i < 200 && m_fuse.state() != QProcess::NotRunning; ++i) {
            if (isMountPoint(m_mount)) {
                m_mounted = true;
                return;
            }
            QThread::msleep(50);
        }
        m_why = QStringLiteral("fusefat did not mount the image");
    }
    ~FatVolume()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("fusermount"), {"-u", m_mount});
        if (m_fuse.state() != QProcess::NotRunning) {
            m_fuse.terminate();
            m_fuse.waitForFinished(5000);
        }
    }
    static bool isMountPoint(const QString &path)
    {
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        return mounts.open(QIODevice::ReadOnly) &&
               mounts.readAll().contains(" " + QFile::encodeName(path) + " ");
    }
    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_mount; }

private:
    QTemporaryDir m_dir;
    QProcess m_fuse;
    QString m_mount;
    QString m_why;
    bool m_mounted = false;
};

QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> all;
    for (const QString &name : entries(folder))
        all.insert(name, readFile(folder + QLatin1Char('/') + name));
    return all;
}

void setModified(const QByteArray &path, int secondsAgo)
{
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.constData(), times, 0);
}

} // namespace

class VolumesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ToolFolder> m_tools;
    std::unique_ptr<FatVolume> m_fat;
    QTemporaryDir m_media;
    QString m_video; // picture and sound
    QString m_mute;  // picture alone
    QString m_sound; // sound alone
    int m_folders = 0;

    // A new empty folder on the volume; empty when the volume is not there.
    QString folderOn(const QString &volume)
    {
        const QString root =
            volume == "fat" ? (m_fat->mounted() ? m_fat->path() : QString()) : m_media.path();
        if (root.isEmpty())
            return {};
        const QString folder = root + QStringLiteral("/case%1").arg(++m_folders);
        QDir().mkpath(folder);
        return folder;
    }
    bool skipWithoutFat(const QString &volume) { return volume == "fat" && !m_fat->mounted(); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("TARNEL_AS_NOBODY"))
            return;
        m_tools = std::make_unique<ToolFolder>();
        m_tools->useRealFfmpeg();
        m_fat = std::make_unique<FatVolume>();
        if (!m_fat->mounted())
            qWarning("FAT32 cases skipped: %s", qPrintable(m_fat->why()));
        m_video = m_media.filePath("video.mkv");
        m_mute = m_media.filePath("mute.mkv");
        m_sound = m_media.filePath("sound.flac");
        QVERIFY(makeVideo(m_video, 0.4));
        QVERIFY(makeSilentVideo(m_mute));
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-c:a", "flac", m_sound}));
    }
    void cleanupTestCase()
    {
        m_tools.reset();
        m_fat.reset();
    }

    // Sources and files of the user's in one folder, which is also the output folder. Every file
    // that was there is there afterwards, byte for byte; each job has its own new output.
    void sharedFolder_data()
    {
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QStringList>("sources");   // made from the test video, converted in this order
        QTest::addColumn<QStringList>("userFiles"); // other files of the user's
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<QStringList>("outputs"); // the name each job's output gets
        for (const QString volume : {"fat", "ext4"}) {
            const bool folds = volume == "fat";
            const QByteArray v = volume.toLatin1();
            QTest::addRow("%s: source answers to its output's name", v.constData())
                << volume << QStringList{"CLIP.MP4"} << QStringList() << "mp4_720"
                << QStringList{folds ? "CLIP (Tarnel).mp4" : "CLIP.mp4"};
            QTest::addRow("%s: two sources, one output name", v.constData())
                << volume << QStringList{"Clip.mkv", "CLIP.avi"} << QStringList() << "mp3"
                << QStringList{"Clip.mp3", folds ? "CLIP (Tarnel).mp3" : "CLIP.mp3"};
            QTest::addRow("%s: the user's file at the destination", v.constData())
                << volume << QStringList{"Film.mkv"} << QStringList{"Film.mp4", "film.MP3"} << "compact"
                << QStringList{"Film (Tarnel).mp4"};
            QTest::addRow("%s: another spelling of the user's file", v.constData())
                << volume << QStringList{"Film.mkv"} << QStringList{"FILM.MP3"} << "mp3"
                << QStringList{folds ? "Film (Tarnel).mp3" : "Film.mp3"};
        }
    }
    void sharedFolder()
    {
        QFETCH(QString, volume);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, userFiles);
        QFETCH(QString, presetId);
        QFETCH(QStringList, outputs);
        if (skipWithoutFat(volume))
            QSKIP(qPrintable(m_fat->why()));
        const QString folder = folderOn(volume);
        for (const QString &s : sources)
            QVERIFY(QFile::copy(m_video, folder + "/" + s));
        for (const QString &u : userFiles)
            QVERIFY(writeFile(folder + "/" + u, "the user's own " + u.toUtf8()));
        const QMap<QString, QByteArray> before = contents(folder);
        QCOMPARE(before.size(), sources.size() + userFiles.size()); // no name folded into another

        ConversionQueue queue;
        queue.settings()->setPresetId(presetId);
        queue.settings()->setOutputDirectory(url(folder));
        QList<QUrl> urls;
        for (const QString &s : sources)
            urls.append(url(folder + "/" + s));
        queue.list()->add(urls);
        QVERIFY(runBatch(queue, slowMachineMs));
        QStringList made;
        for (const auto &job : queue.list()->jobList()) {
            QVERIFY2(job->state() == Job::State::Done, qPrintable(job->message()));
            made.append(job->outputURL().fileName());
        }
        QCOMPARE(made, outputs);
        const QMap<QString, QByteArray> after = contents(folder);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        // Where the volume keeps no attributes, the outputs' record is a hidden file beside them.
        const bool record = volume == "fat";
        QCOMPARE(after.contains(OutputRecord::folderFileName), record);
        QCOMPARE(after.size(), before.size() + outputs.size() + (record ? 1 : 0));
        for (const QString &o : outputs)
            QVERIFY2(Files::fileSize(QFile::encodeName(folder + "/" + o)) > 1000, qPrintable(o));
    }

    // Converting a source again replaces its own earlier output: in the same window, and in a
    // new window (a later launch) by the output's record, on every volume (on FAT, where files
    // carry no attributes, by the folder's record).
    void convertAgain_data()
    {
        QTest::addColumn<QString>("volume");
        QTest::newRow("fat") << "fat";
        QTest::newRow("ext4") << "ext4";
    }
    void convertAgain()
    {
        QFETCH(QString, volume);
        if (skipWithoutFat(volume))
            QSKIP(qPrintable(m_fat->why()));
        const QString folder = folderOn(volume);
        QVERIFY(QFile::copy(m_video, folder + "/Film.mkv"));
        ConversionQueue first;
        first.settings()->setPresetId("mp3");
        first.settings()->setOutputDirectory(url(folder));
        first.list()->add({url(folder + "/Film.mkv")});
        QVERIFY(runBatch(first, slowMachineMs));
        first.list()->clearFinished();
        first.list()->add({url(folder + "/Film.mkv")});
        QVERIFY(runBatch(first, slowMachineMs));
        QCOMPARE(first.runner()->log(), QStringList{"✓ Film.mkv → Film.mp3"});
        const QStringList expected = volume == "fat"
                                         ? QStringList{OutputRecord::folderFileName, "Film.mkv", "Film.mp3"}
                                         : QStringList{"Film.mkv", "Film.mp3"};
        QCOMPARE(entries(folder), expected);

        // Twice more, each time in a new window: still one output.
        for (int launch = 0; launch < 2; ++launch) {
            ConversionQueue later;
            later.settings()->setPresetId("mp3");
            later.settings()->setOutputDirectory(url(folder));
            later.list()->add({url(folder + "/Film.mkv")});
            QVERIFY(runBatch(later, slowMachineMs));
            QCOMPARE(later.runner()->log(), QStringList{"✓ Film.mkv → Film.mp3"});
            QCOMPARE(entries(folder), expected);
        }
    }

    // A different film under the name of one converted before (a camera card refilled, another
    // "video.mp4"): its output never replaces the earlier film's, in the same window or a new one;
    // the new film's own output is then replaced by the new film.
    void anotherFilmAtTheSamePath_data() { convertAgain_data(); }
    void anotherFilmAtTheSamePath()
    {
        QFETCH(QString, volume);
        if (skipWithoutFat(volume))
            QSKIP(qPrintable(m_fat->why()));
        const QString folder = folderOn(volume);
        const QString source = folder + "/Film.mkv";
        QVERIFY(QFile::copy(m_video, source));
        const auto convert = [&](ConversionQueue &queue) {
            queue.list()->clearFinished();
            queue.list()->add({url(source)});
            return runBatch(queue, slowMachineMs);
        };
        ConversionQueue window;
        window.settings()->setPresetId("mp3");
        window.settings()->setOutputDirectory(url(folder));
        QVERIFY(convert(window));
        const QByteArray earlier = readFile(folder + "/Film.mp3");
        QVERIFY(earlier.size() > 1000);

        // Next week's film, same name, same size even: another film.
        QVERIFY(QFile::remove(source));
        QVERIFY(makeVideo(source, 0.6));
        QVERIFY(convert(window));
        QCOMPARE(window.runner()->log().last(), QStringLiteral("✓ Film.mkv → Film (Tarnel).mp3"));
        QCOMPARE(readFile(folder + "/Film.mp3"), earlier);

        ConversionQueue later;
        later.settings()->setPresetId("mp3");
        later.settings()->setOutputDirectory(url(folder));
        QVERIFY(convert(later));
        QCOMPARE(later.runner()->log(), QStringList{"✓ Film.mkv → Film (Tarnel).mp3"});
        QCOMPARE(readFile(folder + "/Film.mp3"), earlier);
        QStringList names = entries(folder);
        names.removeAll(OutputRecord::folderFileName);
        QCOMPARE(names, (QStringList{"Film (Tarnel).mp3", "Film.mkv", "Film.mp3"}));
        QVERIFY(duration(probe(folder + "/Film (Tarnel).mp3")) > 0.5);
    }

    // Lengths that are real: what a recording's streams hold, not the span its clock states. A TS
    // and a PS whose clock jumps (an hour; five hours, on a FAT stick with a preset whose size is
    // checked before the first byte), and an MKV whose sound starts late, converted to MP3: each
    // «Готово», as long as its content.
    void realLengths_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<double>("seconds"); // of content
        QTest::newRow("TS, clock jumps an hour, mp4") << "ts:3600" << "ext4" << "mp4_720" << 10.0;
        QTest::newRow("PS, clock jumps an hour, mp3") << "mpg:3600" << "ext4" << "mp3" << 10.0;
        QTest::newRow("TS claiming 5 h, FAT32, car preset") << "ts:18000" << "fat" << "columbus" << 10.0;
        // 7 s of sound from 0:03: an MP3 keeps the sound where it stands in the film (silence
        // first), so it lasts to the sound's end.
        QTest::newRow("MKV, sound 3 s late, mp3") << "late" << "ext4" << "mp3" << 10.0;
    }
    void realLengths()
    {
        QFETCH(QString, kind);
        QFETCH(QString, volume);
        QFETCH(QString, presetId);
        QFETCH(double, seconds);
        if (skipWithoutFat(volume))
            QSKIP(qPrintable(m_fat->why()));
        QTemporaryDir work;
        QString source;
        if (kind == "late") {
            source = work.filePath("late.mkv");
            QVERIFY(ffmpeg({"-f", "lavfi", "-i", "sine=duration=7", "-f", "lavfi", "-i",
                            "testsrc2=size=160x120:rate=25:duration=10", "-map", "1:v", "-map", "0:a", "-c:v",
                            "libx264", "-preset", "ultrafast", "-c:a", "aac", "-af", "asetpts=PTS+3/TB",
                            "-vsync", "passthrough", source}));
        } else {
            const QString ext = kind.section(':', 0, 0);
            const QString jump = kind.section(':', 1);
            const QStringList codecs = ext == "ts" ? QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-f", "mpegts"}
                                                   : QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpeg"};
            QByteArray joined;
            for (const QString &offset : {QStringLiteral("0"), jump}) {
                const QString piece = work.filePath("piece" + offset + "." + ext);
                QVERIFY(ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=5", "-f",
                                           "lavfi", "-i", "sine=duration=5", "-map", "0:v", "-map", "1:a"} +
                               codecs + QStringList{"-output_ts_offset", offset, piece}));
                joined += readFile(piece);
            }
            source = work.filePath("recording." + ext);
            QVERIFY(writeFile(source, joined));
            QVERIFY(duration(probe(source)) > jump.toDouble()); // what the container claims
        }
        const QString folder = folderOn(volume);
        ConversionQueue queue;
        queue.settings()->setPresetId(presetId);
        queue.settings()->setOutputDirectory(url(folder));
        queue.list()->add({url(source)});
        QVERIFY(runBatch(queue, slowMachineMs));
        const Job *job = queue.list()->jobList().at(0).get();
        QVERIFY2(job->state() == Job::State::Done, qPrintable(job->message()));
        const double made = duration(probe(job->outputURL().toLocalFile()));
        QVERIFY2(qAbs(made - seconds) < 0.6, qPrintable(QString::number(made)));
        QVERIFY(QFile::remove(job->outputURL().toLocalFile()));
    }

    // Causes told right: a stick that takes nothing (read-only) is told so, not as a lack of room;
    // a file stopped by the process's own size limit (ulimit -f) on a FAT stick is not told as
    // FAT's 4 GB limit.
    void causes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only stick") << "readonly";
        QTest::newRow("ulimit -f on a FAT stick") << "ulimit";
    }
    void causes()
    {
        QFETCH(QString, kind);
        if (!m_fat->mounted())
            QSKIP(qPrintable(m_fat->why()));
        ToolFolder tools;
        tools.setScript("trap '' XFSZ\nulimit -f 200\nexec /usr/bin/ffmpeg \"$@\"");
        std::unique_ptr<FatVolume> readOnly;
        QString folder = folderOn("fat");
        if (kind == "readonly") {
            readOnly = std::make_unique<FatVolume>(true);
            QVERIFY2(readOnly->mounted(), qPrintable(readOnly->why()));
            folder = readOnly->path();
        }
        QTemporaryDir work;
        const QString source = work.filePath("Film.mkv");
        QVERIFY(makeVideo(source, 20, 640, 480));
        ConversionQueue queue;
        queue.settings()->setPresetId("columbus");
        queue.settings()->setOutputDirectory(url(folder));
        queue.list()->add({url(source)});
        QVERIFY(runBatch(queue, slowMachineMs));
        const Job *job = queue.list()->jobList().at(0).get();
        QCOMPARE(job->state(), Job::State::Failed);
        if (kind == "readonly")
            QCOMPARE(job->message(), "не записать файл «Film.mp4»: " + Files::errorText(EROFS));
        else
            QCOMPARE(job->message(), ConversionRun::processLimitText("Film.mp4"));
        QVERIFY(!entries(folder).contains("Film.mp4"));
    }

    // In a shared folder without the sticky bit, another user (nobody) watches for the hidden file
    // and, the moment it appears, swaps a link to a file of ours in its place: the private folder
    // is renamed away and one of theirs put under its name with the link inside, and a link is
    // tried inside ours. The real ffmpeg writes through the descriptor it was handed: the file
    // behind the link is untouched, and the output is whole under its name.
    void hiddenFileCannotBeRedirected()
    {
        if (::geteuid() != 0)
            QSKIP("needs root, to watch as another user");
        QTemporaryDir dir(QDir::tempPath() + "/tarnel-shared-XXXXXX");
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString out = dir.filePath("shared");
        QVERIFY(QDir().mkpath(out));
        QVERIFY(::chmod(QFile::encodeName(out).constData(), 0777) == 0);
        const QString thesis = dir.filePath("thesis.docx");
        QVERIFY(writeFile(thesis, "four years of work"));
        const QString source = dir.filePath("Film.mkv");
        QVERIFY(QFile::copy(m_video, source));

        const QByteArray watcher = R"(
import os, sys, time
out, victim = sys.argv[1], sys.argv[2]
end = time.time() + 60
while time.time() < end:
    for name in os.listdir(out):
        if not name.startswith('.tarnel-') or name.endswith('-stolen'):
            continue
        path = os.path.join(out, name)
        if os.path.isdir(path):
            try:
                os.symlink(victim, os.path.join(path, name + '.mp3'))
                print('inside')
            except OSError as e:
                print('inside refused', e.errno)
            os.rename(path, path + '-stolen')
            os.mkdir(path, 0o777)
            os.symlink(victim, os.path.join(path, name + '.mp3'))
        else:
            os.unlink(path)
            os.symlink(victim, path)
        print('swapped', name, flush=True)
        sys.exit(0)
    time.sleep(0.0005)
print('nothing seen')
)";
        QProcess watch;
        watch.setProcessChannelMode(QProcess::MergedChannels);
        watch.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c",
                                QString::fromUtf8(watcher), out, thesis});
        QVERIFY(watch.waitForStarted());
        // The real ffmpeg, a moment late: the swap is in place before it opens its output.
        ToolFolder tools;
        tools.setScript("sleep 1\nexec /usr/bin/ffmpeg \"$@\"");
        ConversionQueue queue;
        queue.settings()->setPresetId("mp3");
        queue.settings()->setOutputDirectory(url(out));
        queue.list()->add({url(source)});
        QVERIFY(runBatch(queue, slowMachineMs));
        QVERIFY(watch.state() == QProcess::NotRunning || watch.waitForFinished(slowMachineMs));
        const QByteArray said = watch.readAll();
        QVERIFY2(said.contains("swapped") && said.contains("inside refused"), said.constData());
        QCOMPARE(readFile(thesis), QByteArray("four years of work"));
        // The job recovers (its own file takes its name) or fails with its cause, depending on
        // when the swap lands; either way nothing outside the output is written.
        const Job *job = queue.list()->jobList().at(0).get();
        if (job->state() == Job::State::Done) {
            QCOMPARE(job->outputURL().fileName(), QStringLiteral("Film.mp3"));
            QVERIFY(duration(probe(out + "/Film.mp3")) > 0.3);
        } else {
            QCOMPARE(job->state(), Job::State::Failed);
            QVERIFY(!job->message().isEmpty());
        }
        // Ours is gone, under whatever name it was moved to; theirs stays theirs.
        for (const QString &name : QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            QVERIFY2(!name.endsWith("-stolen"), qPrintable(name));
    }

    // This window's earlier output is replaced by a new conversion of the same source, but not when
    // the user has put another file in its place while ffmpeg was writing.
    void ownOutputReplacedMeanwhile_data() { convertAgain_data(); }
    void ownOutputReplacedMeanwhile()
    {
        QFETCH(QString, volume);
        if (skipWithoutFat(volume))
            QSKIP(qPrintable(m_fat->why()));
        ToolFolder tools;
        tools.setScript("sleep 2; put \"$src\"");
        const QString folder = folderOn(volume);
        QVERIFY(writeFile(folder + "/Film.mkv", "film"));
        ConversionQueue queue;
        queue.settings()->setOutputDirectory(url(folder));
        queue.list()->add({url(folder + "/Film.mkv")});
        QVERIFY(runBatch(queue, slowMachineMs));
        QVERIFY(entries(folder).contains("Film.mp4"));

        queue.list()->clearFinished();
        queue.list()->add({url(folder + "/Film.mkv")});
        QSignalSpy ended(queue.runner(), &BatchRunner::batchFinished);
        queue.runner()->start();
        const Job *job = queue.list()->jobList().at(0).get();
        QTRY_VERIFY_WITH_TIMEOUT(job->state() == Job::State::Running, slowMachineMs);
        // The user moves a file of their own over the earlier output.
        QVERIFY(writeFile(folder + "/mine.mp4", "the user's own film"));
        QVERIFY(::rename(QFile::encodeName(folder + "/mine.mp4").constData(),
                         QFile::encodeName(folder + "/Film.mp4").constData()) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, slowMachineMs);
        QCOMPARE(job->state(), Job::State::Done);
        QCOMPARE(queue.runner()->log().last(), QStringLiteral("✓ Film.mkv → Film (Tarnel).mp4"));
        QCOMPARE(readFile(folder + "/Film.mp4"), QByteArray("the user's own film"));
        QCOMPARE(standInPayload(folder + "/Film (Tarnel).mp4"), QFile::encodeName(folder + "/Film.mkv"));
    }

    // Names at the limit of the volume: a 250-byte Cyrillic name converts (the hidden file ffmpeg
    // writes is short); an output name longer than the volume allows is shortened to fit, and so
    // is a 254-byte Cyrillic name whose output name is taken.
    void longNames()
    {
        const QString folder = folderOn("ext4");
        const QString base = QString(123, QChar(0x0424)); // "Ф", two bytes each
        const QString source = folder + "/" + base + ".mkv";
        QCOMPARE(QFile::encodeName(base + ".mkv").size(), 250);
        QVERIFY(QFile::copy(m_video, source));
        const QString tooLong = folder + "/" + QString(252, QLatin1Char('x')) + ".ts";
        QVERIFY(QFile::copy(m_video, tooLong));
        ConversionQueue queue;
        queue.list()->add({url(source), url(tooLong)});
        QVERIFY(runBatch(queue, slowMachineMs));
        const Job *cyrillic = queue.list()->jobList().at(0).get();
        QVERIFY2(cyrillic->state() == Job::State::Done, qPrintable(cyrillic->message()));
        QCOMPARE(cyrillic->outputURL().fileName(), base + ".mp4");
        QVERIFY(cyrillic->outputSize() > 1000);
        const Job *longer = queue.list()->jobList().at(1).get();
        QVERIFY2(longer->state() == Job::State::Done, qPrintable(longer->message()));
        QCOMPARE(longer->outputURL().fileName(), QString(251, QLatin1Char('x')) + ".mp4");
        QCOMPARE(entries(folder + "/Tarnel Converted"),
                 (QStringList{QString(251, QLatin1Char('x')) + ".mp4", base + ".mp4"}));

        const QString taken = QString(124, QChar(0x0424)) + "ab"; // 250 bytes: a 254-byte source name
        QVERIFY(QFile::copy(m_video, folder + "/" + taken + ".mkv"));
        QVERIFY(writeFile(folder + "/Tarnel Converted/" + taken + ".mp4", "the user's"));
        queue.list()->add({url(folder + "/" + taken + ".mkv")});
        QVERIFY(runBatch(queue, slowMachineMs));
        const Job *shortened = queue.list()->jobList().at(2).get();
        QVERIFY2(shortened->state() == Job::State::Done, qPrintable(shortened->message()));
        const QByteArray name = QFile::encodeName(shortened->outputURL().fileName());
        QVERIFY2(name.size() <= 255 && name.endsWith(" (Tarnel).mp4"), name.constData());
        QVERIFY(shortened->outputURL().fileName().startsWith(QString(115, QChar(0x0424))));
        QCOMPARE(readFile(folder + "/Tarnel Converted/" + taken + ".mp4"), QByteArray("the user's"));
    }

    // An output folder that can be listed but not entered (mode 0666) fails the job with the
    // system's description. Root enters any folder, so the case runs in a child that has dropped
    // its privileges to nobody.
    void folderCannotBeEntered()
    {
        if (::geteuid() == 0) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TARNEL_AS_NOBODY", "1");
            env.insert("HOME", "/tmp");
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                    QCoreApplication::applicationFilePath(), "folderCannotBeEntered"});
            QVERIFY(child.waitForFinished(slowMachineMs));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            QVERIFY2(output.contains("PASS   : VolumesTest::folderCannotBeEntered()"), output.constData());
            return;
        }
        QVERIFY(::geteuid() != 0);
        ToolFolder tools;
        tools.setScript("put converted");
        QTemporaryDir dir;
        const QString source = dir.filePath("a.mkv");
        QVERIFY(writeFile(source, "not really media"));
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        QVERIFY(::chmod(QFile::encodeName(out).constData(), 0666) == 0);
        ConversionQueue queue;
        queue.settings()->setOutputDirectory(url(out));
        queue.list()->add({url(source)});
        QVERIFY(runBatch(queue, slowMachineMs));
        const Job *job = queue.list()->jobList().at(0).get();
        QCOMPARE(job->state(), Job::State::Failed);
        QCOMPARE(job->message(), "не записать файл «a.mp4»: " + Files::errorText(EACCES));
        QCOMPARE(tools.calls(), QStringList());
        ::chmod(QFile::encodeName(out).constData(), 0755);
    }

    // The hidden files of a program that was killed are removed when a job writes into their
    // folder; one that a running conversion holds, and every other name, stay.
    void leftoversSwept()
    {
        ToolFolder tools;
        tools.setScript("put converted");
        const QString folder = folderOn("ext4");
        const QByteArray out = QFile::encodeName(folder);
        const QByteArray stale = out + "/.tarnel-ab12cd.mp4";
        const QByteArray held = out + "/.tarnel-zz99yy.mp4";
        const QByteArray young = out + "/.tarnel-young1.mp4";
        const QStringList others = {"Film.tarnel-123456.mp4", ".tarnel-notours.txt",
                                    ".tarnel-ab12cd.mp4.keep", ".tarnel-AB12CD.mp4"};
        QVERIFY(writeFile(QFile::decodeName(stale), "partial"));
        setModified(stale, 3600);
        Files::LockedFile lock;
        QCOMPARE(lock.create(held), 0);
        setModified(held, 3600);
        QVERIFY(writeFile(QFile::decodeName(young), "just made"));
        for (const QString &o : others) {
            QVERIFY(writeFile(folder + "/" + o, "the user's"));
            setModified(QFile::encodeName(folder + "/" + o), 3600);
        }
        const QString source = folderOn("ext4") + "/a.mkv";
        QVERIFY(writeFile(source, "not really media"));
        ConversionQueue queue;
        queue.settings()->setOutputDirectory(url(folder));
        queue.list()->add({url(source)});
        QVERIFY(runBatch(queue, slowMachineMs));
        QCOMPARE(queue.list()->jobList().at(0)->state(), Job::State::Done);
        QTRY_VERIFY_WITH_TIMEOUT(!Files::occupied(stale), slowMachineMs);
        QVERIFY(Files::occupied(held));
        QVERIFY(Files::occupied(young));
        for (const QString &o : others)
            QCOMPARE(readFile(folder + "/" + o), QByteArray("the user's"));
    }

    // Two windows (two queues) convert A/Film.mkv and B/Film.mkv into one folder at the same
    // time: both decide on Film.mp4; the second to finish takes the next free name.
    void twoQueuesRaceForOneName()
    {
        ToolFolder tools;
        tools.setScript("sleep 1; put \"$src\"");
        const QString a = folderOn("ext4");
        const QString b = folderOn("ext4");
        const QString out = folderOn("ext4");
        QVERIFY(writeFile(a + "/Film.mkv", "a"));
        QVERIFY(writeFile(b + "/Film.mkv", "b"));
        ConversionQueue first;
        ConversionQueue second;
        first.settings()->setOutputDirectory(url(out));
        second.settings()->setOutputDirectory(url(out));
        first.list()->add({url(a + "/Film.mkv")});
        second.list()->add({url(b + "/Film.mkv")});
        QSignalSpy firstEnded(first.runner(), &BatchRunner::batchFinished);
        QSignalSpy secondEnded(second.runner(), &BatchRunner::batchFinished);
        first.runner()->start();
        second.runner()->start();
        QTRY_VERIFY_WITH_TIMEOUT(firstEnded.size() == 1 && secondEnded.size() == 1, slowMachineMs);
        const Job *x = first.list()->jobList().at(0).get();
        const Job *y = second.list()->jobList().at(0).get();
        QCOMPARE(x->state(), Job::State::Done);
        QCOMPARE(y->state(), Job::State::Done);
        QVERIFY(x->outputURL() != y->outputURL());
        QCOMPARE(entries(out), (QStringList{"Film (Tarnel).mp4", "Film.mp4"}));
        QCOMPARE(standInPayload(x->outputURL().toLocalFile()), QFile::encodeName(a + "/Film.mkv"));
        QCOMPARE(standInPayload(y->outputURL().toLocalFile()), QFile::encodeName(b + "/Film.mkv"));
    }

    // ffmpeg's error text names the file it was given; the user reads the destination's name.
    void messagesNameTheDestination()
    {
        ToolFolder tools;
        tools.setScript("echo \"$out: Permission denied\" >&2; exit 1");
        const QString folder = folderOn("ext4");
        QVERIFY(writeFile(folder + "/Film.mkv", "x"));
        ConversionQueue queue;
        queue.list()->add({url(folder + "/Film.mkv")});
        QVERIFY(runBatch(queue, slowMachineMs));
        const Job *job = queue.list()->jobList().at(0).get();
        QCOMPARE(job->state(), Job::State::Failed);
        QCOMPARE(job->message(), QStringLiteral("нет доступа: Film.mp4"));
        QCOMPARE(entries(folder + "/Tarnel Converted"), QStringList());
    }

    // A head-unit output that would pass FAT32's 4 GiB fails before ffmpeg starts, naming the
    // figure: 5.5 hours at the preset's capped 1.8 Mbit/s (no sound) is some 4.7 GB.
    void fatLimitBeforeTheFirstByte()
    {
        if (!m_fat->mounted())
            QSKIP(qPrintable(m_fat->why()));
        const QString source = m_media.filePath("Film.mkv");
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=size=16x16:rate=1:duration=20000", "-c:v", "libx264",
                        "-preset", "ultrafast", source}));
        const QString folder = folderOn("fat");
        ConversionQueue queue;
        queue.settings()->setOutputDirectory(url(folder));
        queue.list()->add({url(source)});
        QVERIFY(waitForProbes(queue));
        QVERIFY(runBatch(queue, slowMachineMs));
        const Job *job = queue.list()->jobList().at(0).get();
        QCOMPARE(job->state(), Job::State::Failed);
        // 1800 kbit/s × 20,000 s / 8 × 1.05 + 1 MiB = 4,726,048,576 bytes
        QCOMPARE(job->message(), QStringLiteral("файл больше 4 ГБ — предел FAT32: Film.mp4 (ожидается до 4,7 ГБ)"));
        QCOMPARE(queue.runner()->log(), QStringList()); // ffmpeg never ran
        QCOMPARE(entries(folder), QStringList());
    }

    // A FIFO named like a video fails at once: nothing waits on it.
    void fifoFailsAtOnce()
    {
        ToolFolder tools;
        tools.setScript("put converted");
        const QString folder = folderOn("ext4");
        const QByteArray fifo = QFile::encodeName(folder + "/stream.mkv");
        QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
        QVERIFY(writeFile(folder + "/b.mkv", "x"));
        QElapsedTimer timer;
        timer.start();
        ConversionQueue queue;
        queue.list()->add({NativeUrl::fromPath(fifo), url(folder + "/b.mkv")});
        QVERIFY(runBatch(queue, slowMachineMs));
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(queue.list()->jobList().at(0)->state(), Job::State::Failed);
        QCOMPARE(queue.list()->jobList().at(0)->message(), ConversionRun::notRegularText());
        QCOMPARE(queue.list()->jobList().at(1)->state(), Job::State::Done);
        QCOMPARE(tools.calls(), QStringList{"b.mkv"});
    }

    // What a source lacks decides before ffmpeg runs: a picture without sound converts alone;
    // a video preset without a picture and a sound preset without sound fail with a clear text.
    void missingStreams_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<QString>("message"); // empty: done
        QTest::newRow("no sound, video preset") << "mute"
                                                << "columbus"
                                                << "";
        QTest::newRow("no sound, another video preset") << "mute"
                                                        << "mp4_720"
                                                        << "";
        QTest::newRow("no picture, video preset") << "sound"
                                                  << "compact" << ConversionRun::noVideoText();
        QTest::newRow("no sound, sound preset") << "mute"
                                                << "m4a" << ConversionRun::noAudioText();
        QTest::newRow("both, sound preset") << "video"
                                            << "mp3"
                                            << "";
    }
    void missingStreams()
    {
        QFETCH(QString, source);
        QFETCH(QString, presetId);
        QFETCH(QString, message);
        const QString path = source == "mute" ? m_mute : source == "sound" ? m_sound : m_video;
        QTemporaryDir out;
        ConversionQueue queue;
        queue.settings()->setPresetId(presetId);
        queue.settings()->setOutputDirectory(url(out.path()));
        queue.list()->add({url(path)});
        QVERIFY(waitForProbes(queue));
        QVERIFY(runBatch(queue, slowMachineMs));
        const Job *job = queue.list()->jobList().at(0).get();
        if (!message.isEmpty()) {
            QCOMPARE(job->state(), Job::State::Failed);
            QCOMPARE(job->message(), message);
            QCOMPARE(queue.runner()->log(), QStringList()); // ffmpeg never ran
            QCOMPARE(entries(out.path()), QStringList());
            return;
        }
        QVERIFY2(job->state() == Job::State::Done, qPrintable(job->message()));
        const QJsonObject d = probe(job->outputURL().toLocalFile());
        const bool video = Presets::byId(presetId).hasVideo;
        QCOMPARE(streams(d, "video").size(), video ? 1 : 0);
        QCOMPARE(streams(d, "audio").size(), source == "mute" ? 0 : 1);
    }
};

QTEST_GUILESS_MAIN(VolumesTest)
#include "tst_volumes.moc"
