// The errand around the conversion: choices kept between launches, the destination volume's facts
// and the head-unit warning, the check that a batch fits, ejecting the stick, and a folder's own
// outputs left out when it is dropped again. Real volumes (FAT32 and exFAT images, a small tmpfs),
// the real ffmpeg, and a stand-in udisks2 on a private system bus.

#include "batchfit.h"
#include "conversionqueue.h"
#include "mediafiles.h"
#include "nativeurl.h"
#include "outputcommit.h"
#include "outputestimate.h"
#include "outputnaming.h"
#include "outputrecord.h"
#include "pickers.h"
#include "rememberedchoices.h"
#include "udisks.h"
#include "volumefacts.h"
#include "volumes.h"
#include "volumestatus.h"
#include "volumetext.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/xattr.h>
#include <unistd.h>

using TestVolumes::ImageVolume;
using TestVolumes::UDisksStandIn;

// These declarations let QTest::addColumn and QFETCH carry the volume facts, image kinds and plan
// entries through data rows. Without them the data-driven tests below would not compile.
Q_DECLARE_METATYPE(VolumeFacts::Facts)
Q_DECLARE_METATYPE(ImageVolume::Kind)
Q_DECLARE_METATYPE(BatchFit::Entry)

namespace {

// The single bound for every wait that involves ffmpeg, a probe or a whole batch: 120 seconds.
// Waits that only need a D-Bus answer use 10 or 30 seconds instead.
constexpr int slowMachineMs = 120000;
// A decimal gigabyte, so the figures match the text formatting. For example, 12'900'000'000 bytes
// is expected to read as "12,9 ГБ".
constexpr qint64 GB = 1000LL * 1000 * 1000;

// Runs /usr/bin/ffmpeg quietly, with -y so an existing output is overwritten. It returns true only
// when the process finishes within 60 seconds, exits normally and returns code 0. A timeout, a
// crash or a missing binary all give false.
bool ffmpeg(const QStringList &arguments)
{
    QProcess p;
    // Standard input is the null device, so ffmpeg cannot sit waiting for a keypress.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("/usr/bin/ffmpeg"), QStringList{"-y", "-hide_banner", "-loglevel", "error"} + arguments);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A small video with sound, `seconds` long.
bool makeVideo(const QString &path, int seconds)
{
    // The same duration string sets both the 96x64, 10 fps test pattern and the 440 Hz tone, so
    // the two streams end together. -shortest trims the output to the shorter one anyway.
    const QString d = QString::number(seconds);
    return ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=10:duration=" + d, "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=48000:duration=" + d, "-map", "0:v", "-map", "1:a", "-c:v",
                   "libx264", "-preset", "ultrafast", "-c:a", "aac", "-shortest", path});
}

// Builds file URLs from local paths. The settings hold and compare URLs, so paths with Cyrillic
// names or spaces must take this one form everywhere.
QUrl url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// Every job's probe has answered (within one bound for all of them).
void waitForProbes(ConversionQueue &queue)
{
    // True only when every job reports a positive duration; a duration of zero or less counts as
    // not yet probed. An empty list yields true at once.
    const auto probed = [&queue] {
        for (const auto &job : queue.list()->jobList())
            if (job->info().duration <= 0)
                return false;
        return true;
    };
    // The QTRY macro keeps the event loop running while it polls, so probe answers delivered
    // through signals can arrive. It fails with the message once slowMachineMs passes.
    QTRY_VERIFY2_WITH_TIMEOUT(probed(), "every source probed", slowMachineMs);
}

// Turns found entries into paths relative to root, so listings can be compared as short names. The
// byte paths are decoded with QFile::decodeName. For example, root /tmp/x/trip and path
// /tmp/x/trip/day 2/b.mkv give "day 2/b.mkv".
QStringList names(const QList<MediaFiles::Found> &found, const QString &root)
{
    QStringList list;
    for (const auto &f : found)
        list << QDir(root).relativeFilePath(QFile::decodeName(f.path));
    return list;
}

// Builds facts as if a mount had been found; found is set to true so the text functions treat them
// as a real volume. Rows pass -1 for a size or free space that is not known.
VolumeFacts::Facts facts(const QString &fs, const QString &label, qint64 total, qint64 free, bool removable)
{
    VolumeFacts::Facts f;
    f.found = true;
    f.fileSystem = fs;
    f.label = label;
    f.totalBytes = total;
    f.freeBytes = free;
    f.removable = removable;
    return f;
}

} // namespace

// QtTest runs the private slots in the order they are declared. initTestCase goes first and makes
// m_sample, which most later tests copy or convert. Both temporary folders are removed when the
// object is destroyed.
class TestStick : public QObject
{
    Q_OBJECT

private:
    // XDG_CONFIG_HOME is pointed here, so everything RememberedChoices keeps lands in this folder.
    QTemporaryDir m_config;
    // The shared working folder for sources, disk images and outputs. Because tests reuse names in
    // it, and QFile::copy refuses to overwrite, tests remove a file before copying onto it.
    QTemporaryDir m_dir;
    QString m_sample; // a 2-second video with sound

    // A settings object restored from the kept choices, as a new launch makes it.
    struct Launch
    {
        // Member order matters here. settings is built before remembered, which is constructed
        // with a reference to it, and it is destroyed after remembered. The tests treat the end of
        // a Launch's scope as the end of one launch of the program.
        ConversionSettings settings;
        RememberedChoices remembered{settings};
    };

    // Converts `sources` with `presetId` into `outputDirectory` (empty: beside each source) in a
    // batch, watched by `status`; returns when the batch has ended.
    static void convert(ConversionQueue &queue, const QStringList &sources, const QString &presetId,
                        const QString &outputDirectory)
    {
        // The preset and folder are set before the files are added. An empty outputDirectory
        // becomes an empty QUrl, which the tests use to mean "beside each source".
        queue.settings()->setPresetId(presetId);
        queue.settings()->setOutputDirectory(outputDirectory.isEmpty() ? QUrl() : url(outputDirectory));
        QList<QUrl> urls;
        for (const QString &s : sources)
            urls << url(s);
        queue.list()->add(urls);
        // Probes must have answered first, so every job has a duration when the runner starts.
        waitForProbes(queue);
        // The spy exists before start(), so a batchFinished emitted early is still counted. The
        // wait expects exactly one.
        QSignalSpy finished(queue.runner(), &BatchRunner::batchFinished);
        queue.runner()->start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, slowMachineMs);
    }

private slots:
    void initTestCase()
    {
        // Never the user's own settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QVERIFY(RememberedChoices::filePath().startsWith(m_config.path()));
        m_sample = m_dir.filePath(QStringLiteral("sample.mkv"));
        QVERIFY(makeVideo(m_sample, 2));
    }

    // ---- Choices that stay ----

    void choicesSurviveARestart()
    {
        // Clears anything kept, so the first Launch starts from the defaults.
        QFile::remove(RememberedChoices::filePath());
        // A Cyrillic folder name carries non-ASCII through the URL and into the folder note, which
        // quotes the folder's own name.
        const QString out = m_dir.filePath(QStringLiteral("Фильмы"));
        QVERIFY(QDir().mkpath(out));
        {
            Launch first;
            // Nothing kept yet: the first preset, the first track, beside the source.
            QVERIFY(first.remembered.folderSettled());
            QCOMPARE(first.settings.presetId(), Presets::defaultPreset().id);
            QCOMPARE(first.settings.trackChoice(), TrackChoice::First);
            QVERIFY(first.settings.outputDirectory().isEmpty());
            first.settings.setPresetId(QStringLiteral("mp4_720"));
            first.settings.setTrackChoice(TrackChoice::English);
            first.settings.setOutputDirectory(url(out));
            // The window size is kept along with the other choices and read back by the next
            // Launch.
            first.remembered.keepWindowSize(QSize(1100, 700));
        }
        {
            Launch second;
            QCOMPARE(second.settings.presetId(), QStringLiteral("mp4_720"));
            QCOMPARE(second.settings.trackChoice(), TrackChoice::English);
            // The folder once it has been looked at, off the main thread.
            QTRY_VERIFY(second.remembered.folderSettled());
            QCOMPARE(second.settings.outputDirectory(), url(out));
            QVERIFY(second.settings.folderNote().isEmpty());
            QCOMPARE(second.remembered.windowSize(), QSize(1100, 700));
        }

        // The stick is not plugged in: beside the source, and the folder line says why.
        QVERIFY(QDir(out).removeRecursively());
        {
            Launch third;
            QTRY_VERIFY(third.remembered.folderSettled());
            QVERIFY(third.settings.outputDirectory().isEmpty());
            // The note names only the last component of the missing folder ("Фильмы"), not its
            // full path. The preset choice is unaffected by the missing folder.
            QCOMPARE(third.settings.folderNote(), QStringLiteral("Папки «Фильмы» нет — сохраняю рядом с исходником"));
            QCOMPARE(third.settings.presetId(), QStringLiteral("mp4_720"));
        }
        // The kept choice stays until another is made: with the stick back, so is the folder.
        QVERIFY(QDir().mkpath(out));
        {
            Launch fourth;
            // QTRY is needed because the folder is checked asynchronously. Until the check ends,
            // the folder may still read as empty.
            QTRY_COMPARE(fourth.settings.outputDirectory(), url(out));
            QVERIFY(fourth.settings.folderNote().isEmpty());
            // Choosing «Рядом с исходником» is kept too, and clears any note.
            fourth.settings.setOutputDirectory(QUrl());
        }
        {
            Launch fifth;
            // With "beside the source" kept there is no folder to look at, so folderSettled is
            // already true without waiting, as on the first launch.
            QVERIFY(fifth.remembered.folderSettled());
            QVERIFY(fifth.settings.outputDirectory().isEmpty());
            QVERIFY(fifth.settings.folderNote().isEmpty());
        }
    }

    // A choice made while the kept folder is still being looked at stands.
    void choiceDuringTheLookStands()
    {
        // The first launch keeps `kept`. The second starts looking at it asynchronously and
        // meanwhile receives `chosen`. The 200 ms wait lets the look finish, and its result must
        // not replace the newer choice.
        const QString kept = m_dir.filePath(QStringLiteral("kept"));
        const QString chosen = m_dir.filePath(QStringLiteral("chosen"));
        QVERIFY(QDir().mkpath(kept) && QDir().mkpath(chosen));
        {
            Launch l;
            l.settings.setOutputDirectory(url(kept));
        }
        Launch l;
        l.settings.setOutputDirectory(url(chosen));
        QTest::qWait(200);
        QCOMPARE(l.settings.outputDirectory(), url(chosen));
    }

    void trackKeys_data()
    {
        // Each key maps to a choice and back. The last row only checks the forward direction: an
        // unknown key reads as First, but First's key is "first".
        QTest::addColumn<QString>("key");
        QTest::addColumn<TrackChoice>("choice");
        QTest::newRow("first") << "first" << TrackChoice::First;
        QTest::newRow("russian") << "russian" << TrackChoice::Russian;
        QTest::newRow("english") << "english" << TrackChoice::English;
        QTest::newRow("unknown reads as first") << "Русская" << TrackChoice::First;
    }
    void trackKeys()
    {
        QFETCH(QString, key);
        QFETCH(TrackChoice, choice);
        QCOMPARE(RememberedChoices::trackFromKey(key), choice);
        // The reverse mapping is skipped by data tag for the one row whose key is not a real key.
        if (QString(QTest::currentDataTag()) != QLatin1String("unknown reads as first"))
            QCOMPARE(RememberedChoices::trackKey(choice), key);
    }

    void panelsOpenWhereTheLastPickWas()
    {
        const QString folder = m_dir.filePath(QStringLiteral("picked"));
        QVERIFY(QDir().mkpath(folder));
        // The folder is written to the settings file under the key "sources", so panelFolder reads
        // the same value a new launch would.
        Pickers::remember(Pickers::Panel::Sources, folder);
        // Kept in the settings file: a new launch reads it from there.
        QCOMPARE(RememberedChoices::panelFolder(QStringLiteral("sources")), folder);
        QCOMPARE(Pickers::startFolder(Pickers::Panel::Sources), folder);
        QVERIFY(QDir(folder).removeRecursively());
        // Once the remembered folder is gone, the start folder falls back to the home directory.
        QCOMPARE(Pickers::startFolder(Pickers::Panel::Sources), QDir::homePath());
        // The video filter first, every file second.
        const QStringList filters = Pickers::sourceFilters();
        QCOMPARE(filters.size(), 2);
        QVERIFY(filters.at(0).startsWith(QStringLiteral("Видео и звук (*.mkv *.mp4 ")));
        QVERIFY(filters.at(0).endsWith(QStringLiteral(" *.") + MediaFiles::extensions().constLast() + QLatin1Char(')')));
        QCOMPARE(filters.at(0).count(QStringLiteral("*.")), MediaFiles::extensions().size());
        QCOMPARE(filters.at(1), QStringLiteral("Все файлы (*)"));
    }

    // ---- What a volume is ----

    void fileSystemOfAMount_data()
    {
        // `type` is the mount table's file system field. `sectors` holds the device's first bytes,
        // and an empty value means nothing was read.
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("sectors");
        QTest::addColumn<QString>("fileSystem");
        // A zeroed 512-byte boot sector with the 8-byte name field at offset 3, where exFAT and
        // NTFS write their names.
        QByteArray exfat(512, '\0');
        exfat.replace(3, 8, "EXFAT   ");
        QByteArray ntfs(512, '\0');
        ntfs.replace(3, 8, "NTFS    ");
        // Named types map directly: both FAT drivers give vfat, both NTFS drivers give ntfs.
        // fuseblk hides the type, so only its sectors decide, and unreadable sectors give an empty
        // name. Any other fuse.X falls back to X.
        QTest::newRow("kernel FAT") << QByteArray("vfat") << QByteArray() << "vfat";
        QTest::newRow("fusefat") << QByteArray("fuse.fusefat") << QByteArray() << "vfat";
        QTest::newRow("kernel exFAT") << QByteArray("exfat") << QByteArray() << "exfat";
        QTest::newRow("ntfs3") << QByteArray("ntfs3") << QByteArray() << "ntfs";
        QTest::newRow("ntfs-3g") << QByteArray("fuse.ntfs-3g") << QByteArray() << "ntfs";
        QTest::newRow("fuseblk, exFAT inside") << QByteArray("fuseblk") << exfat << "exfat";
        QTest::newRow("fuseblk, NTFS inside") << QByteArray("fuseblk") << ntfs << "ntfs";
        QTest::newRow("fuseblk, unreadable") << QByteArray("fuseblk") << QByteArray() << "";
        QTest::newRow("ext4") << QByteArray("ext4") << QByteArray() << "ext4";
        QTest::newRow("other FUSE program") << QByteArray("fuse.sshfs") << QByteArray() << "sshfs";
    }
    void fileSystemOfAMount()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, sectors);
        QFETCH(QString, fileSystem);
        QCOMPARE(VolumeFacts::fileSystemOf(type, sectors), fileSystem);
    }

    // What mkfs writes, read back from the image's first sectors.
    void sectorsOfRealImages_data()
    {
        QTest::addColumn<QString>("mkfs");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<QString>("label");
        QTest::newRow("FAT32") << "mkfs.vfat" << QStringList{"-F", "32", "-n", "CARSTICK"} << "vfat" << "CARSTICK";
        QTest::newRow("FAT32 without a label") << "mkfs.vfat" << QStringList{"-F", "32"} << "vfat" << "";
        QTest::newRow("exFAT") << "mkfs.exfat" << QStringList{"-n", "EXSTICK"} << "exfat" << "";
    }
    void sectorsOfRealImages()
    {
        QFETCH(QString, mkfs);
        QFETCH(QStringList, arguments);
        QFETCH(QString, fileSystem);
        QFETCH(QString, label);
        // Searches only /usr/sbin and /sbin, where the mkfs tools live, not PATH. If the tool is
        // missing, the row is skipped rather than failed.
        const QString program = QStandardPaths::findExecutable(mkfs, {"/usr/sbin", "/sbin"});
        if (program.isEmpty())
            QSKIP("mkfs missing (scripts/install-deps --test)");
        const QString image = m_dir.filePath(QStringLiteral("sectors.img"));
        // Each row reuses one image name, so the previous row's image is removed before a fresh 64
        // MiB file is made.
        QFile::remove(image);
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(64 * 1024 * 1024));
        file.close();
        // The image path is appended as the last argument to mkfs, and a nonzero exit code fails
        // the row.
        QCOMPARE(QProcess::execute(program, arguments << image), 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads the first 2048 bytes, that is four 512-byte sectors. The exFAT row expects an
        // empty label even though mkfs is given one, because labelFromSectors gives none for it
        // from these bytes.
        const QByteArray sectors = file.read(2048);
        QCOMPARE(VolumeFacts::fileSystemFromSectors(sectors), fileSystem);
        QCOMPARE(VolumeFacts::labelFromSectors(sectors), label);
    }

    void mountEntry()
    {
        // Lines in the mountinfo layout: id, parent, major:minor, root, mount point, options,
        // optional fields, a "-" separator, type, source and super options. A space in a mount
        // point is written as the octal escape \040.
        const QByteArray table = "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
                                 "45 22 8:17 / /media/anna/CAR\\040STICK rw,nosuid - vfat /dev/sdb1 rw\n"
                                 "46 22 0:40 / /tmp/fat rw - fuse.fusefat fusefat rw\n";
        // The entry chosen is the deepest mount point containing the path, with \040 decoded back
        // to a space. That is why /tmp/fat/a resolves to the FUSE mount rather than "/".
        const Files::MountEntry stick = Files::mountEntry("/media/anna/CAR STICK/Films", table);
        QCOMPARE(stick.point, QByteArray("/media/anna/CAR STICK"));
        QCOMPARE(stick.type, QByteArray("vfat"));
        QCOMPARE(stick.source, QByteArray("/dev/sdb1"));
        QCOMPARE(stick.major, 8u);
        QCOMPARE(stick.minor, 17u);
        const Files::MountEntry fuse = Files::mountEntry("/tmp/fat/a", table);
        QCOMPARE(fuse.type, QByteArray("fuse.fusefat"));
        // FUSE mounts carry major number 0, so the device numbers alone cannot name a disk for
        // them.
        QCOMPARE(fuse.major, 0u);
        QCOMPARE(Files::mountEntry("/home/anna", table).point, QByteArray("/"));
    }

    void udevAndSysfs()
    {
        // Udev database text: "S:" lines are symlinks and "E:" lines are properties. Only the
        // properties become keys.
        const auto p = VolumeFacts::udevProperties("S:disk/by-label/CARSTICK\nE:ID_FS_TYPE=vfat\n"
                                                   "E:ID_FS_LABEL_ENC=CAR\\x20STICK\nE:ID_BUS=usb\n");
        QCOMPARE(p.value("ID_FS_TYPE"), QByteArray("vfat"));
        QCOMPARE(p.value("ID_BUS"), QByteArray("usb"));
        QVERIFY(!p.contains("disk/by-label/CARSTICK"));
        // Takes a device path and the content of its removable attribute. A path through a USB bus
        // counts as removable even when the attribute says 0, and an attribute of 1 is enough on
        // its own. ATA disks and loop devices with 0 are not removable.
        QVERIFY(VolumeFacts::removableFromSysfs(
            "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1", "0\n"));
        QVERIFY(VolumeFacts::removableFromSysfs("/sys/devices/platform/card/block/sdc", "1\n"));
        QVERIFY(!VolumeFacts::removableFromSysfs("/sys/devices/pci0000:00/0000:00:01.1/ata1/host0/block/sda/sda2", "0\n"));
        QVERIFY(!VolumeFacts::removableFromSysfs("/sys/devices/virtual/block/loop0", "0\n"));
    }

    void factsLine_data()
    {
        // `more` is the count of further volumes the sources lie on, and it appears as "(и ещё
        // N)". Sizes are decimal with one comma decimal, so 2'000'000 bytes reads "2,0 МБ". Free
        // space of -1 drops the free part, an empty label drops the label and its dash, and vfat
        // is shown as FAT32.
        QTest::addColumn<VolumeFacts::Facts>("facts");
        QTest::addColumn<int>("more");
        QTest::addColumn<QString>("line");
        QTest::newRow("FAT32 stick") << facts("vfat", "CARSTICK", 16 * GB, 12'900'000'000, true) << 0
                                     << "CARSTICK — флешка FAT32, свободно 12,9 ГБ";
        QTest::newRow("exFAT stick without a label") << facts("exfat", "", 64 * GB, 1'500'000'000, true) << 0
                                                     << "флешка exFAT, свободно 1,5 ГБ";
        QTest::newRow("free space unknown") << facts("vfat", "CARSTICK", -1, -1, true) << 0
                                            << "CARSTICK — флешка FAT32";
        QTest::newRow("the home disk") << facts("ext4", "", 500 * GB, 84'700'000'000, false) << 0
                                       << "диск ext4, свободно 84,7 ГБ";
        QTest::newRow("type unknown") << facts("", "", -1, 2'000'000, false) << 0 << "диск, свободно 2,0 МБ";
        QTest::newRow("sources on three volumes") << facts("ext4", "", -1, 84'700'000'000, false) << 2
                                                  << "диск ext4, свободно 84,7 ГБ (и ещё 2)";
        // Default facts are not found, and they give an empty line.
        QTest::newRow("no mount") << VolumeFacts::Facts{} << 0 << "";
    }
    void factsLine()
    {
        QFETCH(VolumeFacts::Facts, facts);
        QFETCH(int, more);
        QFETCH(QString, line);
        QCOMPARE(VolumeText::factsLine(facts, more), line);
    }

    void headUnitWarning_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<VolumeFacts::Facts>("facts");
        QTest::addColumn<QString>("warning");
        // Free space is set to 1 throughout because the warning never uses it. Only the preset,
        // the file system, the total size and removable matter.
        const auto fat16 = facts("vfat", "CARSTICK", 16 * GB, 1, true);
        const auto exfat = facts("exfat", "STICK", 64 * GB, 1, true);
        // Only the three columbus presets warn. A removable FAT32 volume of up to 32 GB passes,
        // and 64 GB warns with its size. Any other named file system warns with its display name.
        // A non-removable volume, an unknown type or another preset gives no warning.
        QTest::newRow("FAT32 16 GB: fine") << "columbus" << fat16 << "";
        QTest::newRow("FAT32 32 GB (as sold): fine") << "columbus" << facts("vfat", "", 32 * GB, 1, true) << "";
        QTest::newRow("exFAT") << "columbus" << exfat << "Магнитола читает только FAT32, а эта флешка — exFAT";
        QTest::newRow("NTFS, the AVI fallback") << "columbus_avi" << facts("ntfs", "", 8 * GB, 1, true)
                                                << "Магнитола читает только FAT32, а эта флешка — NTFS";
        QTest::newRow("ext4, the MPEG-2 fallback") << "columbus_mpeg2" << facts("ext4", "", 8 * GB, 1, true)
                                                   << "Магнитола читает только FAT32, а эта флешка — ext4";
        QTest::newRow("FAT32 64 GB") << "columbus" << facts("vfat", "", 64 * GB, 1, true)
                                     << "Магнитола читает флешки FAT32 до 32 ГБ, а эта — 64,0 ГБ";
        QTest::newRow("another preset") << "mp4_720" << exfat << "";
        QTest::newRow("not a stick") << "columbus" << facts("ext4", "", 500 * GB, 1, false) << "";
        QTest::newRow("type unknown") << "columbus" << facts("", "", 8 * GB, 1, true) << "";
    }
    void headUnitWarning()
    {
        QFETCH(QString, preset);
        QFETCH(VolumeFacts::Facts, facts);
        QFETCH(QString, warning);
        QCOMPARE(VolumeText::headUnitWarning(preset, facts), warning);
    }

    // The real images as destinations: what the mount table, statvfs and the first sectors tell
    // without udisks2, and what the window says with udisks2 describing them as sticks.
    void imagesAsDestinations_data()
    {
        // claimedSize only matters when udisks is true. The FAT32 lines carry no free space
        // because fusefat does not report it. A 64 MiB exFAT image is 67,1 МБ in total, so its
        // free space reads as 6x,x МБ.
        QTest::addColumn<ImageVolume::Kind>("kind");
        QTest::addColumn<bool>("udisks");
        QTest::addColumn<qint64>("claimedSize"); // the size udisks2 reports
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<QString>("line");       // a regular expression
        QTest::addColumn<QString>("warning");
        // Without udisks2 a loop device or a FUSE image is no stick: the facts are read, the
        // window shows none.
        QTest::newRow("FAT32, no udisks2") << ImageVolume::Kind::Fat32 << false << qint64(0) << "vfat"
                                           << "^диск FAT32$" << "";
        QTest::newRow("exFAT, no udisks2") << ImageVolume::Kind::ExFat << false << qint64(0) << "exfat"
                                           << "^диск exFAT, свободно 6\\d,\\d МБ$" << "";
        QTest::newRow("FAT32 stick") << ImageVolume::Kind::Fat32 << true << 16 * GB << "vfat"
                                     << "^CARSTICK — флешка FAT32$" << "";
        QTest::newRow("FAT32 stick of 64 GB") << ImageVolume::Kind::Fat32 << true << 64 * GB << "vfat"
                                              << "^CARSTICK — флешка FAT32$"
                                              << "Магнитола читает флешки FAT32 до 32 ГБ, а эта — 64,0 ГБ";
        QTest::newRow("exFAT stick") << ImageVolume::Kind::ExFat << true << 64 * GB << "exfat"
                                     << "^CARSTICK — флешка exFAT, свободно 6\\d,\\d МБ$"
                                     << "Магнитола читает только FAT32, а эта флешка — exFAT";
    }
    void imagesAsDestinations()
    {
        QFETCH(ImageVolume::Kind, kind);
        QFETCH(bool, udisks);
        QFETCH(qint64, claimedSize);
        QFETCH(QString, fileSystem);
        QFETCH(QString, line);
        QFETCH(QString, warning);
        // A 64 MiB image labelled CARSTICK. If it cannot be mounted here, the row is skipped with
        // the reason.
        ImageVolume volume(kind, 64 * 1024 * 1024, QStringLiteral("CARSTICK"));
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        QVERIFY(QDir().mkpath(volume.path() + QStringLiteral("/Films")));
        // UDisksStandIn is given one device: mount path, file system, label, reported size,
        // removable, and busy. The last argument says whether the service is present on the bus.
        UDisksStandIn standIn({{volume.path(), fileSystem, QStringLiteral("CARSTICK"), claimedSize, true, false}}, udisks);
        QVERIFY2(standIn.running(), qPrintable(standIn.why()));

        // Without a service: the system's own tables.
        const VolumeFacts::Facts raw = VolumeFacts::read(QFile::encodeName(volume.path() + "/Films/new"));
        QVERIFY(raw.found);
        QCOMPARE(raw.mountPoint, QFile::encodeName(volume.path()));
        QCOMPARE(raw.fileSystem, fileSystem);
        QVERIFY(!raw.removable);
        if (kind == ImageVolume::Kind::ExFat) {
            // exFAT reports its size, which equals the image's 64 MiB, and a free figure just
            // under it.
            QCOMPARE(raw.totalBytes, qint64(64 * 1024 * 1024));
            QVERIFY(raw.freeBytes > 60 * 1000 * 1000 && raw.freeBytes <= raw.totalBytes);
        } else {
            QCOMPARE(raw.freeBytes, qint64(-1)); // fusefat does not know
        }

        // What the settings column shows for it as the output folder, with the head-unit preset.
        ConversionQueue queue;
        // The head-unit preset is chosen first, so a warning can apply once the folder's facts are
        // known.
        queue.settings()->setPresetId(QStringLiteral("columbus"));
        VolumeStatus status;
        status.setQueue(&queue);
        queue.settings()->setOutputDirectory(url(volume.path() + QStringLiteral("/Films")));
        // Without udisks2, the facts read directly from the system still match the expected line.
        // The status, however, must stay empty; the 500 ms wait gives any asynchronous look time
        // to post something first.
        if (!udisks) {
            QVERIFY2(QRegularExpression(line).match(VolumeText::factsLine(raw)).hasMatch(),
                     qPrintable(VolumeText::factsLine(raw)));
            QTest::qWait(500);
            QCOMPARE(status.factsLine(), QString());
        } else {
            // First wait for any line at all, then for one that matches, with 10 s for each.
            QTRY_VERIFY_WITH_TIMEOUT(!status.factsLine().isEmpty(), 10000);
            QTRY_VERIFY2_WITH_TIMEOUT(QRegularExpression(line).match(status.factsLine()).hasMatch(),
                                      qPrintable(status.factsLine()), 10000);
        }
        // In the 64 GB row the size in the warning is the one udisks2 reports, not the image's 64
        // MiB.
        QCOMPARE(status.warning(), warning);
        // Other presets: no warning.
        queue.settings()->setPresetId(QStringLiteral("mp4_720"));
        QCOMPARE(status.warning(), QString());
    }

    // ---- A batch that fits ----

    void plan_data()
    {
        // Each entry holds an estimated output size (nullopt when there is none), the mount point,
        // and that volume's free bytes (-1 when unknown). The plan walks the entries in list order
        // and takes each one that fits the room left on its own volume.
        QTest::addColumn<QList<BatchFit::Entry>>("entries");
        QTest::addColumn<QList<qsizetype>>("fitting");
        QTest::addColumn<qint64>("need");
        QTest::addColumn<qint64>("free");
        using E = BatchFit::Entry;
        const QByteArray a = "/media/a", b = "/media/b";
        QTest::newRow("all fit") << QList<E>{{100, a, 300}, {200, a, 300}} << QList<qsizetype>{0, 1} << qint64(0)
                                 << qint64(0);
        // 100 fits, leaving 200; 250 does not; 150 fits, leaving 50, so entries 0 and 2 are taken.
        // The need is all 500 estimated bytes against 300 free.
        QTest::newRow("in list order, smaller ones after a large one")
            << QList<E>{{100, a, 300}, {250, a, 300}, {150, a, 300}} << QList<qsizetype>{0, 2} << qint64(500)
            << qint64(300);
        // Each volume has its own 300 bytes. The third entry no longer fits on a, so the shortfall
        // reported is a's 400 needed against 300 free.
        QTest::newRow("each volume on its own") << QList<E>{{200, a, 300}, {200, b, 300}, {200, a, 300}}
                                                << QList<qsizetype>{0, 1} << qint64(400) << qint64(300);
        // The entry with no estimate and the entry on b with unknown free space are both taken.
        // Only the 20 bytes on a are counted, against a's free 10.
        QTest::newRow("no estimate, unknown free space: always taken")
            << QList<E>{{std::nullopt, a, 10}, {500, b, -1}, {20, a, 10}} << QList<qsizetype>{0, 1}
            << qint64(20) << qint64(10);
        QTest::newRow("nothing fits") << QList<E>{{500, a, 300}} << QList<qsizetype>{} << qint64(500) << qint64(300);
    }
    void plan()
    {
        QFETCH(QList<BatchFit::Entry>, entries);
        QFETCH(QList<qsizetype>, fitting);
        QFETCH(qint64, need);
        QFETCH(qint64, free);
        const BatchFit::Plan p = BatchFit::plan(entries);
        QCOMPARE(p.fitting, fitting);
        QCOMPARE(p.total, entries.size());
        QCOMPARE(p.allFit(), fitting.size() == entries.size());
        // The need and free figures are only defined when something does not fit.
        if (!p.allFit()) {
            QCOMPARE(p.needBytes, need);
            QCOMPARE(p.freeBytes, free);
        }
    }

    void questionText()
    {
        BatchFit::Plan p;
        p.total = 20;
        // Fourteen indices; only their count is read.
        p.fitting = QList<qsizetype>(14, 0);
        p.needBytes = 18'200'000'000;
        p.freeBytes = 12'900'000'000;
        QCOMPARE(BatchFit::questionText(p), QStringLiteral("Поместятся 14 из 20 файлов: нужно до 18,2 ГБ, свободно 12,9 ГБ"));
        QCOMPARE(BatchFit::convertFittingTitle(p), QStringLiteral("Конвертировать 14"));
    }

    // Four films for a small tmpfs that takes two: the figures before anything is written, then
    // the two that fit are converted (in list order) and the others stay waiting; or nothing.
    void batchThatDoesNotFit()
    {
        const QString source = m_dir.filePath(QStringLiteral("film 1.mkv"));
        QVERIFY(makeVideo(source, 4));
        const Preset preset = Presets::byId(QStringLiteral("columbus"));
        const auto estimate = OutputEstimate::maxOutputBytes(preset, 4.0, true);
        QVERIFY(estimate);
        // Whole pages, room for two and a half outputs.
        const qint64 size = (*estimate * 5 / 2 + 4095) / 4096 * 4096;
        TestVolumes::TmpfsVolume volume(size);
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        QStringList sources{source};
        // Films 2 to 4 are copies of the 4-second film. Any copy from an earlier run is removed
        // first, since copy does not overwrite.
        for (int i = 2; i <= 4; ++i) {
            sources << m_dir.filePath(QStringLiteral("film %1.mkv").arg(i));
            QFile::remove(sources.last());
            QVERIFY(QFile::copy(source, sources.last()));
        }
        ConversionQueue queue;
        queue.settings()->setPresetId(preset.id);
        queue.settings()->setOutputDirectory(url(volume.path()));
        QList<QUrl> urls;
        for (const QString &s : sources)
            urls << url(s);
        queue.list()->add(urls);
        waitForProbes(queue);
        BatchRunner *runner = queue.runner();
        QSignalSpy started(runner, &BatchRunner::batchStarted);
        QSignalSpy finished(runner, &BatchRunner::batchFinished);

        // Not all fit: asked, with the figures, before anything is written.
        runner->start();
        QVERIFY(runner->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!runner->fitQuestion().isEmpty(), 10000);
        // The expected figures use the probed duration, which may differ slightly from 4.0. All
        // four outputs go to the one tmpfs, so the need is four estimates and the free space is
        // the whole empty volume.
        const double duration = queue.list()->jobList().first()->info().duration;
        const qint64 each = *OutputEstimate::maxOutputBytes(preset, duration, true);
        BatchFit::Plan expected;
        expected.total = 4;
        expected.fitting = {0, 1};
        expected.needBytes = 4 * each;
        expected.freeBytes = size;
        QCOMPARE(runner->fitQuestion(), BatchFit::questionText(expected));
        QVERIFY(runner->fitQuestion().startsWith(QStringLiteral("Поместятся 2 из 4 файлов: нужно до ")));
        QCOMPARE(runner->convertFittingTitle(), QStringLiteral("Конвертировать 2"));
        QCOMPARE(started.size(), 0);
        // Nothing, hidden entries included, may appear on the volume while the question is
        // pending.
        QCOMPARE(QDir(volume.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());

        // «Не начинать»: nothing starts, nothing is cancelled.
        runner->dontStart();
        QVERIFY(!runner->isRunning());
        QVERIFY(runner->fitQuestion().isEmpty());
        QCOMPARE(started.size(), 0);
        for (const auto &job : queue.list()->jobList())
            QCOMPARE(job->state(), Job::State::Waiting);

        // Asked again; the two that fit are converted, the others wait for another start.
        runner->start();
        QTRY_VERIFY_WITH_TIMEOUT(!runner->fitQuestion().isEmpty(), 10000);
        // The reply starts the batch straight away; batchStarted carries the count, 2, as its
        // first argument.
        runner->convertFitting();
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().first().toInt(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, slowMachineMs);
        const auto jobs = queue.list()->jobList();
        QCOMPARE(jobs.at(0)->state(), Job::State::Done);
        QCOMPARE(jobs.at(1)->state(), Job::State::Done);
        QCOMPARE(jobs.at(2)->state(), Job::State::Waiting);
        QCOMPARE(jobs.at(3)->state(), Job::State::Waiting);
        // With an output folder chosen, the outputs are written directly into it under the
        // source's name with .mp4.
        QVERIFY(QFile::exists(volume.filePath(QStringLiteral("film 1.mp4"))));
        QVERIFY(QFile::exists(volume.filePath(QStringLiteral("film 2.mp4"))));
    }

    // Presets without an estimate are not checked: the batch starts at once.
    void noEstimateNoCheck()
    {
        // The presets that encode to a quality.
        QString unbounded;
        // Keeps the last preset that has no estimate for a 60-second source, and the next line
        // requires at least one to exist.
        for (const Preset &p : Presets::all())
            if (!OutputEstimate::maxOutputBytes(p, 60.0))
                unbounded = p.id;
        QVERIFY(!unbounded.isEmpty());
        ConversionQueue queue;
        queue.settings()->setPresetId(unbounded);
        queue.list()->add({url(m_sample)});
        waitForProbes(queue);
        QSignalSpy started(queue.runner(), &BatchRunner::batchStarted);
        queue.runner()->start();
        // With no estimate there is no question, so batchStarted has already been emitted when
        // start() returns. The batch is then stopped and waited out, so the conversion does not
        // outlive the queue.
        QCOMPARE(started.size(), 1);
        queue.runner()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runner()->isRunning(), slowMachineMs);
    }

    // ---- Eject ----

    void ejectAfterTheOutputsAreFlushed_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("ejected") << false;
        QTest::newRow("busy") << true;
    }
    void ejectAfterTheOutputsAreFlushed()
    {
        QFETCH(bool, busy);
        ImageVolume volume(ImageVolume::Kind::Fat32, 64 * 1024 * 1024, QStringLiteral("CARSTICK"));
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        // One FAT32 stick of a reported 16 GB; the busy row makes its unmount fail.
        UDisksStandIn standIn({{volume.path(), "vfat", "CARSTICK", 16 * GB, true, busy}});
        QVERIFY2(standIn.running(), qPrintable(standIn.why()));
        const QString log = standIn.logPath();
        // Every flush is written into the same log as the D-Bus calls, so their order can be
        // checked. The observer is cleared right after the conversion so later tests do not write
        // into this log.
        OutputCommit::setFlushObserverForTesting(
            [log](const QByteArray &path) { TestVolumes::UDisksStandIn::appendToLog(log, "flush " + path); });

        const QString second = m_dir.filePath(QStringLiteral("second.mkv"));
        QFile::remove(second);
        QVERIFY(QFile::copy(m_sample, second));
        ConversionQueue queue;
        VolumeStatus status;
        status.setQueue(&queue);
        // The spy is attached before the conversion, so the look at the outputs' volume that ends
        // the batch is counted.
        QSignalSpy looked(&status, &VolumeStatus::ejectLookEnded);
        convert(queue, {m_sample, second}, QStringLiteral("columbus"), volume.path());
        OutputCommit::setFlushObserverForTesting({});
        QCOMPARE(queue.list()->doneCount(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(looked.size(), 1, 10000);
        QVERIFY(status.ejectOffered());

        status.eject();
        QTRY_VERIFY_WITH_TIMEOUT(!status.ejecting(), 30000);
        const QStringList calls = standIn.calls();
        // The index of the unmount request for the one device, or -1 if none was made.
        const qsizetype unmount = calls.indexOf(QRegularExpression("^Unmount /org/freedesktop/UDisks2/block_devices/standin0$"));
        QVERIFY2(unmount >= 0, qPrintable(calls.join('\n')));
        // Every flush of both outputs (each file, then its folder) came before the unmount.
        QCOMPARE(calls.filter(QRegularExpression("^flush ")).size(), 4);
        for (qsizetype i = 0; i < unmount; ++i)
            QVERIFY2(calls.at(i).startsWith("flush "), qPrintable(calls.join('\n')));
        if (busy) {
            QVERIFY(status.ejectStatus().startsWith(QStringLiteral("Флешка занята: ")));
            // After a refused unmount, nothing else is called.
            QCOMPARE(calls.size(), unmount + 1); // no power-off after a refusal
            QVERIFY(status.ejectOffered());     // it can be tried again
        } else {
            QCOMPARE(status.ejectStatus(), QStringLiteral("Флешку можно вынимать"));
            QCOMPARE(calls.mid(unmount + 1), QStringList{"PowerOff /org/freedesktop/UDisks2/drives/Standin0"});
            QVERIFY(!status.ejectOffered());
        }
    }

    // No udisks2 on the bus: the button is not offered; nor for outputs on a volume it calls fixed.
    void noEjectWithoutUdisks_data()
    {
        // Either no service answers on the bus, or it answers but calls the device fixed. In both
        // cases nothing may be offered.
        QTest::addColumn<bool>("service");
        QTest::addColumn<bool>("removable");
        QTest::newRow("no udisks2") << false << true;
        QTest::newRow("not removable") << true << false;
    }
    void noEjectWithoutUdisks()
    {
        QFETCH(bool, service);
        QFETCH(bool, removable);
        ImageVolume volume(ImageVolume::Kind::Fat32, 64 * 1024 * 1024, QStringLiteral("CARSTICK"));
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        UDisksStandIn standIn({{volume.path(), "vfat", "CARSTICK", 16 * GB, removable, false}}, service);
        QVERIFY2(standIn.running(), qPrintable(standIn.why()));
        // available() tells whether udisks2 answers on the bus the test set up.
        QCOMPARE(UDisks::available(UDisks::SystemBus().connection()), service);
        ConversionQueue queue;
        VolumeStatus status;
        status.setQueue(&queue);
        QSignalSpy looked(&status, &VolumeStatus::ejectLookEnded);
        convert(queue, {m_sample}, QStringLiteral("columbus"), volume.path());
        QCOMPARE(queue.list()->doneCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(looked.size(), 1, 10000);
        QVERIFY(!status.ejectOffered());
        status.eject();
        // eject() without an offer makes no call at all.
        QCOMPARE(standIn.calls(), QStringList());
    }

    void ejectTexts_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        // The D-Bus error name picks the text. Any other error ends with the message passed in,
        // here "причина".
        QTest::newRow("busy") << "org.freedesktop.UDisks2.Error.DeviceBusy"
                              << "Флешка занята: закройте её файлы в других программах и попробуйте снова";
        QTest::newRow("refused") << "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain"
                                 << "Флешку не извлечь: система не разрешила";
        QTest::newRow("other") << "org.freedesktop.UDisks2.Error.Failed" << "Флешку не извлечь: причина";
    }
    void ejectTexts()
    {
        QFETCH(QString, error);
        QFETCH(QString, text);
        QCOMPARE(UDisks::ejectText({UDisks::fromErrorName(error), QStringLiteral("причина")}), text);
    }

    // ---- A folder's own outputs ----

    // Converted once (outputs in «Tarnel Converted» inside it), dropped again: its sources only.
    void folderConvertedOnceListsItsSources()
    {
        const QString folder = m_dir.filePath(QStringLiteral("trip"));
        // A subfolder with a space, to show the walk goes below the top level.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/day 2")));
        const QStringList sources{folder + "/a.mkv", folder + "/day 2/b.mkv"};
        for (const QString &s : sources) {
            QFile::remove(s);
            QVERIFY(QFile::copy(m_sample, s));
        }
        ConversionQueue queue;
        // With no output folder, the outputs go to «Tarnel Converted» inside the source's folder.
        convert(queue, sources, QStringLiteral("columbus"), {});
        QCOMPARE(queue.list()->doneCount(), 2);
        // The outputs carry the same names as their sources (a.mp4 beside an a.mkv elsewhere too).
        QVERIFY(QFile::copy(folder + "/Tarnel Converted/a.mp4", folder + "/a copy.mp4"));
        ::setxattr(QFile::encodeName(folder + "/a copy.mp4").constData(), OutputRecord::attributeName, "x", 1, 0);
        // Whether the folder's file system keeps extended attributes. If not, the hand-made mark
        // is lost and the copy is listed like any file. Either way, «Tarnel Converted/a.mp4» must
        // not appear.
        const bool marks = Files::keepsAttributes(QFile::encodeName(folder));

        QCOMPARE(names(MediaFiles::expandPaths({url(folder)}), folder),
                 (QStringList{"a.mkv", "day 2/b.mkv"}) + (marks ? QStringList() : QStringList{"a copy.mp4"}));
        // A file dropped by itself is listed as before, mark or not.
        QCOMPARE(names(MediaFiles::expandPaths({url(folder + "/Tarnel Converted/a.mp4")}), folder),
                 QStringList{"Tarnel Converted/a.mp4"});
        // A folder of the user's own that happens to have the name, with no outputs in it, is walked.
        const QString own = m_dir.filePath(QStringLiteral("own"));
        QVERIFY(QDir().mkpath(own + "/Tarnel Converted"));
        QVERIFY(QFile::copy(m_sample, own + "/Tarnel Converted/mine.mkv"));
        // A same-named folder holding no marked outputs is walked; this is only checked where
        // marks can exist.
        if (marks)
            QCOMPARE(names(MediaFiles::expandPaths({url(own)}), own), QStringList{"Tarnel Converted/mine.mkv"});
    }

    // On a FAT32 stick there are no marks: the folder the program writes into is told by its name.
    void folderOnAStickListsItsSources()
    {
        // FAT32 keeps no extended attributes, so only the folder's name can identify the outputs.
        ImageVolume volume(ImageVolume::Kind::Fat32, 64 * 1024 * 1024, QStringLiteral("CARSTICK"));
        if (!volume.mounted())
            QSKIP(qPrintable(volume.why()));
        const QString source = volume.path() + QStringLiteral("/clip.mkv");
        QVERIFY(QFile::copy(m_sample, source));
        ConversionQueue queue;
        convert(queue, {source}, QStringLiteral("columbus"), {});
        QCOMPARE(queue.list()->doneCount(), 1);
        QVERIFY(QFile::exists(volume.path() + "/Tarnel Converted/clip.mp4"));
        // The converted clip inside «Tarnel Converted» is left out, so only the source is listed.
        QCOMPARE(names(MediaFiles::expandPaths({url(volume.path())}), volume.path()), QStringList{"clip.mkv"});
    }
};

// Runs the tests under QCoreApplication, with no GUI. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestStick)
#include "tst_stick.moc"
