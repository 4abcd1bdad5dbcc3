// Where an output goes, decided from a table of what stands on a made-up disk: no file is
// touched, so every case of identity (case-folded twins, links, marks) can be laid out exactly.

#include "outputnaming.h"
#include "outputrecord.h"
#include "nativeurl.h"

#include <QHash>
#include <QTest>

namespace {

// The made-up disk: for each name that answers, the file it reaches (0: a link leading
// nowhere), its size and time, the film it holds (by default one per file) and the record it
// carries (empty: none), as its attribute or in its folder's record.
class TableDisk final : public FileIdentity
{
public:
    struct Entry
    {
        quint64 inode = 0;
        QByteArray record;
        bool recordInFolder = false;
        qint64 size = 1000;
        qint64 modifiedNs = 5'000'000'000;
        QByteArray film; // empty: the film of its inode

        static Entry ofInode(quint64 inode)
        {
            Entry entry;
            entry.inode = inode;
            return entry;
        }
    };
    QHash<QByteArray, Entry> entries;

    bool occupied(const QByteArray &path) const override { return entries.contains(path); }
    std::optional<Files::FileStamp> stamp(const QByteArray &path) const override
    {
        const auto it = entries.constFind(path);
        if (it == entries.cend() || it->inode == 0)
            return std::nullopt;
        return Files::FileStamp{it->size, it->modifiedNs, Files::FileId{1, ino_t(it->inode)}};
    }
    std::optional<QByteArray> record(const QByteArray &path, bool *fromFolder) const override
    {
        const auto it = entries.constFind(path);
        if (it == entries.cend() || it->record.isEmpty())
            return std::nullopt;
        *fromFolder = it->recordInFolder;
        return it->record;
    }
    std::optional<QByteArray> sourceKey(const QByteArray &path) const override
    {
        const auto it = entries.constFind(path);
        if (it == entries.cend() || it->inode == 0)
            return std::nullopt;
        return filmKey(it->film.isEmpty() ? "inode" + QByteArray::number(it->inode) : it->film);
    }
    static QByteArray filmKey(const QByteArray &film) { return OutputRecord::sourceKey(7, 3, film); }
    // The record of an output of `film` (a film's tag, or "#" + a source path here) with `preset`,
    // for the file at `output` as it is now.
    QByteArray recordFor(const QByteArray &output, const QByteArray &film, const QByteArray &preset) const
    {
        const Entry &e = entries[output];
        const QByteArray key = film.startsWith('#') ? sourceKey(film.mid(1)).value_or("unreadable") : filmKey(film);
        return OutputRecord::text({key, preset, e.size, e.modifiedNs});
    }
};

} // namespace

class NamingTest : public QObject
{
    Q_OBJECT

private slots:
    void decide_data()
    {
        // files: "path=inode[:film]" or "path=inode[:film]=recorded source[=preset[=how]]", where
        // the recorded source is a path among the files (its film as it is now) or a film's tag,
        // and how is "folder" (the record is the folder's, FAT), "changed" (the file was rewritten
        // since), "late" (its time moved within FAT's two seconds); listed: paths of listed sources
        // (each must be among the files); written: "output=source[=preset]" written by this
        // window. The preset is "mp4_720" unless given; the job's too. A file holds a film of its
        // own unless tagged.
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("outputDirectory");
        QTest::addColumn<QByteArrayList>("files");
        QTest::addColumn<QByteArrayList>("listed");
        QTest::addColumn<QByteArrayList>("written");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("replaces");

        const QByteArrayList none;
        QTest::newRow("default folder beside the source")
            << QByteArray("/V/Film.part1.mkv") << QByteArray() << QByteArrayList{"/V/Film.part1.mkv=1"}
            << QByteArrayList{"/V/Film.part1.mkv"} << none << QByteArray("/V/Tarnel Converted/Film.part1.mp4")
            << false;
        QTest::newRow("name without extension")
            << QByteArray("/V/Film") << QByteArray("/out/") << QByteArrayList{"/V/Film=1"} << none << none
            << QByteArray("/out/Film.mp4") << false;
        QTest::newRow("the source itself, same spelling")
            << QByteArray("/V/Film.mp4") << QByteArray("/V") << QByteArrayList{"/V/Film.mp4=1"}
            << QByteArrayList{"/V/Film.mp4"} << none << QByteArray("/V/Film (Tarnel).mp4") << false;
        QTest::newRow("case-folded twin, one inode (kernel FAT mount)")
            << QByteArray("/S/CLIP.MP4") << QByteArray("/S")
            << QByteArrayList{"/S/CLIP.MP4=1", "/S/CLIP.mp4=1"} << QByteArrayList{"/S/CLIP.MP4"} << none
            << QByteArray("/S/CLIP (Tarnel).mp4") << false;
        QTest::newRow("case-folded twin, inode per spelling (FUSE FAT)")
            << QByteArray("/S/CLIP.MP4") << QByteArray("/S")
            << QByteArrayList{"/S/CLIP.MP4=1", "/S/CLIP.mp4=7"} << QByteArrayList{"/S/CLIP.MP4"} << none
            << QByteArray("/S/CLIP (Tarnel).mp4") << false;
        QTest::newRow("case-folded twin of another listed source")
            << QByteArray("/a/CLIP.avi") << QByteArray("/S")
            << QByteArrayList{"/a/CLIP.avi=1", "/S/Clip.mkv=2", "/S/CLIP.mkv=8"}
            << QByteArrayList{"/a/CLIP.avi", "/S/Clip.mkv"} << none << QByteArray("/S/CLIP (Tarnel).mkv")
            << false;
        QTest::newRow("hard link to a listed source")
            << QByteArray("/a/Film.mkv") << QByteArray("/out")
            << QByteArrayList{"/a/Film.mkv=1", "/b/Other.mp4=2", "/out/Film.mp4=2"}
            << QByteArrayList{"/a/Film.mkv", "/b/Other.mp4"} << none << QByteArray("/out/Film (Tarnel).mp4")
            << false;
        QTest::newRow("symbolic link to the source")
            << QByteArray("/a/Film.mkv") << QByteArray("/out")
            << QByteArrayList{"/a/Film.mkv=1", "/out/Film.mp4=1"} << QByteArrayList{"/a/Film.mkv"} << none
            << QByteArray("/out/Film (Tarnel).mp4") << false;
        QTest::newRow("link leading nowhere")
            << QByteArray("/a/Film.mkv") << QByteArray("/out")
            << QByteArrayList{"/a/Film.mkv=1", "/out/Film.mp4=0"} << QByteArrayList{"/a/Film.mkv"} << none
            << QByteArray("/out/Film (Tarnel).mp4") << false;
        QTest::newRow("output folder reached by another spelling")
            << QByteArray("/V/Film.mp4") << QByteArray("/link/")
            << QByteArrayList{"/V/Film.mp4=1", "/link/Film.mp4=1"} << QByteArrayList{"/V/Film.mp4"} << none
            << QByteArray("/link/Film (Tarnel).mp4") << false;
        QTest::newRow("another job's output")
            << QByteArray("/b/Film.mkv") << QByteArray("/out")
            << QByteArrayList{"/a/Film.mkv=1", "/b/Film.mkv=2", "/out/Film.mp3=3"}
            << QByteArrayList{"/a/Film.mkv", "/b/Film.mkv"} << QByteArrayList{"/out/Film.mp3=/a/Film.mkv"}
            << QByteArray("/out/Film (Tarnel).mp3") << false;
        QTest::newRow("another job's output not yet in place")
            << QByteArray("/b/Film.mkv") << QByteArray("/out")
            << QByteArrayList{"/a/Film.mkv=1", "/b/Film.mkv=2"}
            << QByteArrayList{"/a/Film.mkv", "/b/Film.mkv"} << QByteArrayList{"/out/Film.mp3=/a/Film.mkv"}
            << QByteArray("/out/Film (Tarnel).mp3") << false;
        QTest::newRow("this window's earlier output of the same source")
            << QByteArray("/a/Film.mkv") << QByteArray("/out")
            << QByteArrayList{"/a/Film.mkv=1", "/out/Film.mp3=3"} << QByteArrayList{"/a/Film.mkv"}
            << QByteArrayList{"/out/Film.mp3=/a/Film.mkv"} << QByteArray("/out/Film.mp3") << true;
        QTest::newRow("unrelated existing file")
            << QByteArray("/V/Film.mkv") << QByteArray("/V")
            << QByteArrayList{"/V/Film.mkv=1", "/V/Film.mp4=2"} << QByteArrayList{"/V/Film.mkv"} << none
            << QByteArray("/V/Film (Tarnel).mp4") << false;
        QTest::newRow("free names numbered")
            << QByteArray("/V/Film.mkv") << QByteArray("/V")
            << QByteArrayList{"/V/Film.mkv=1", "/V/Film.mp4=2", "/V/Film (Tarnel).mp4=3",
                              "/V/Film (Tarnel 2).mp4=4"}
            << QByteArrayList{"/V/Film.mkv"} << none << QByteArray("/V/Film (Tarnel 3).mp4") << false;
        QTest::newRow("own earlier output by mark")
            << QByteArray("/V/Film.mkv") << QByteArray()
            << QByteArrayList{"/V/Film.mkv=1", "/V/Tarnel Converted/Film.mp4=2=/V/Film.mkv"}
            << QByteArrayList{"/V/Film.mkv"} << none << QByteArray("/V/Tarnel Converted/Film.mp4") << true;
        QTest::newRow("own earlier output by mark, source reached by another spelling")
            << QByteArray("/V/Film.mkv") << QByteArray("/out")
            << QByteArrayList{"/V/Film.mkv=1", "/link/Film.mkv=1", "/out/Film.mp4=2=/link/Film.mkv"}
            << QByteArrayList{"/V/Film.mkv"} << none << QByteArray("/out/Film.mp4") << true;
        QTest::newRow("another source's mark")
            << QByteArray("/b/Film.mkv") << QByteArray("/out")
            << QByteArrayList{"/b/Film.mkv=1", "/out/Film.mp4=2=/a/Film.mkv"} << QByteArrayList{"/b/Film.mkv"}
            << none << QByteArray("/out/Film (Tarnel).mp4") << false;
        QTest::newRow("own earlier output by mark, another preset")
            << QByteArray("/V/Film.mkv") << QByteArray()
            << QByteArrayList{"/V/Film.mkv=1", "/V/Tarnel Converted/Film.mp4=2=/V/Film.mkv=columbus"}
            << QByteArrayList{"/V/Film.mkv"} << none << QByteArray("/V/Tarnel Converted/Film (Tarnel).mp4")
            << false;
        QTest::newRow("this window's earlier output of the same source, another preset")
            << QByteArray("/a/Film.mkv") << QByteArray("/out")
            << QByteArrayList{"/a/Film.mkv=1", "/out/Film.mp4=3"} << QByteArrayList{"/a/Film.mkv"}
            << QByteArrayList{"/out/Film.mp4=/a/Film.mkv=columbus"} << QByteArray("/out/Film (Tarnel).mp4")
            << false;
        QTest::newRow("another preset's output of the same source not yet in place")
            << QByteArray("/a/Film.mkv") << QByteArray("/out") << QByteArrayList{"/a/Film.mkv=1"}
            << QByteArrayList{"/a/Film.mkv"} << QByteArrayList{"/out/Film.mp4=/a/Film.mkv=compact"}
            << QByteArray("/out/Film (Tarnel).mp4") << false;
        QTest::newRow("a new film under the old source's name")
            << QByteArray("/V/Film.mkv") << QByteArray()
            << QByteArrayList{"/V/Film.mkv=1:newweek", "/V/Tarnel Converted/Film.mp4=2=lastweek"}
            << QByteArrayList{"/V/Film.mkv"} << none << QByteArray("/V/Tarnel Converted/Film (Tarnel).mp4")
            << false;
        QTest::newRow("the same film from another folder")
            << QByteArray("/card/MVI_0001.mkv") << QByteArray("/out")
            << QByteArrayList{"/card/MVI_0001.mkv=1:trip", "/out/MVI_0001.mp4=2=trip"}
            << QByteArrayList{"/card/MVI_0001.mkv"} << none << QByteArray("/out/MVI_0001.mp4") << true;
        QTest::newRow("a record copied onto another file")
            << QByteArray("/V/Film.mkv") << QByteArray("/out")
            << QByteArrayList{"/V/Film.mkv=1", "/out/Film.mp4=2=/V/Film.mkv=mp4_720=changed"}
            << QByteArrayList{"/V/Film.mkv"} << none << QByteArray("/out/Film (Tarnel).mp4") << false;
        QTest::newRow("a record of another version")
            << QByteArray("/V/Film.mkv") << QByteArray("/out")
            << QByteArrayList{"/V/Film.mkv=1", "/out/Film.mp4=2"} << QByteArrayList{"/V/Film.mkv"} << none
            << QByteArray("/out/Film (Tarnel).mp4") << false;
        QTest::newRow("no extended attributes: the folder's record")
            << QByteArray("/S/Film.mkv") << QByteArray("/S")
            << QByteArrayList{"/S/Film.mkv=1", "/S/Film.mp4=2=/S/Film.mkv=mp4_720=folder late"}
            << QByteArrayList{"/S/Film.mkv"} << none << QByteArray("/S/Film.mp4") << true;
        QTest::newRow("no extended attributes: the folder's record of a rewritten file")
            << QByteArray("/S/Film.mkv") << QByteArray("/S")
            << QByteArrayList{"/S/Film.mkv=1", "/S/Film.mp4=2=/S/Film.mkv=mp4_720=folder changed"}
            << QByteArrayList{"/S/Film.mkv"} << none << QByteArray("/S/Film (Tarnel).mp4") << false;
        QTest::newRow("an attribute's time is exact")
            << QByteArray("/S/Film.mkv") << QByteArray("/S")
            << QByteArrayList{"/S/Film.mkv=1", "/S/Film.mp4=2=/S/Film.mkv=mp4_720=late"}
            << QByteArrayList{"/S/Film.mkv"} << none << QByteArray("/S/Film (Tarnel).mp4") << false;
        QTest::newRow("no record: an earlier launch's output")
            << QByteArray("/S/Film.mkv") << QByteArray("/S")
            << QByteArrayList{"/S/Film.mkv=1", "/S/Film.mp4=2"} << QByteArrayList{"/S/Film.mkv"} << none
            << QByteArray("/S/Film (Tarnel).mp4") << false;
        QTest::newRow("no record: this window's own output")
            << QByteArray("/S/Film.mkv") << QByteArray("/S")
            << QByteArrayList{"/S/Film.mkv=1", "/S/Film.mp4=2", "/S/Film (Tarnel).mp4=5"}
            << QByteArrayList{"/S/Film.mkv"} << QByteArrayList{"/S/Film (Tarnel).mp4=/S/Film.mkv"}
            << QByteArray("/S/Film (Tarnel).mp4") << true;
    }

    void decide()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, outputDirectory);
        QFETCH(QByteArrayList, files);
        QFETCH(QByteArrayList, listed);
        QFETCH(QByteArrayList, written);
        QFETCH(QByteArray, expected);
        QFETCH(bool, replaces);

        TableDisk disk;
        for (const QByteArray &f : files) {
            const QByteArrayList parts = f.split('=');
            const QByteArrayList inode = parts.at(1).split(':'); // "inode[:film]"
            TableDisk::Entry entry;
            entry.inode = inode.at(0).toULongLong();
            entry.film = inode.value(1);
            disk.entries.insert(parts.at(0), entry);
        }
        // Records after every file is there: a record names its source's film as it is now.
        for (const QByteArray &f : files) {
            const QByteArrayList parts = f.split('=');
            if (parts.size() < 3)
                continue;
            const QByteArray preset = parts.size() > 3 ? parts.at(3) : QByteArray("mp4_720");
            const QByteArray how = parts.value(4); // "folder": in the folder's record; "changed": file rewritten since
            TableDisk::Entry &entry = disk.entries[parts.at(0)];
            const QByteArray film = parts.at(2).startsWith('/') ? '#' + parts.at(2) : parts.at(2);
            entry.record = disk.recordFor(parts.at(0), film, preset);
            entry.recordInFolder = how.contains("folder");
            if (how.contains("changed"))
                entry.size += 1;
            if (how.contains("late"))
                entry.modifiedNs += 1'500'000'000; // FAT's two-second times
        }
        OutputNaming naming(disk);
        for (const QByteArray &l : listed)
            naming.addSource(*disk.identity(l));
        for (const QByteArray &w : written) {
            const QByteArrayList parts = w.split('=');
            QVERIFY(naming.beginWriting(parts.at(0), parts.at(1),
                                        parts.size() > 2 ? QString::fromUtf8(parts.at(2))
                                                         : QStringLiteral("mp4_720")));
            // An output not on the disk is still being written.
            if (disk.occupied(parts.at(0)))
                naming.endWriting(parts.at(0), true, true);
        }
        const QString ext = QString::fromUtf8(expected.mid(expected.lastIndexOf('.') + 1));
        const OutputNaming::Destination d = naming.decide(source, "mp4_720", ext, outputDirectory);
        QCOMPARE(d.path, expected);
        QCOMPARE(d.replaces, replaces);
    }

    // This window's output is known by its file: another file moved under that name since is the
    // user's, and a file the volume cannot identify is judged by its name.
    void ownOutputReplacedSince()
    {
        TableDisk disk;
        disk.entries.insert("/V/Film.mkv", TableDisk::Entry::ofInode(1));
        disk.entries.insert("/V/Film.mp4", TableDisk::Entry::ofInode(2));
        OutputNaming naming(disk);
        naming.addSource({1, 1});
        QVERIFY(naming.beginWriting("/V/Film.mp4", "/V/Film.mkv", "mp4_720"));
        naming.endWriting("/V/Film.mp4", true, true);
        QCOMPARE(naming.decide("/V/Film.mkv", "mp4_720", "mp4", "/V").path, QByteArray("/V/Film.mp4"));
        disk.entries["/V/Film.mp4"].inode = 7;
        const OutputNaming::Destination d = naming.decide("/V/Film.mkv", "mp4_720", "mp4", "/V");
        QCOMPARE(d.path, QByteArray("/V/Film (Tarnel).mp4"));
        QVERIFY(!d.replaces);
        disk.entries["/V/Film.mp4"].inode = 0;
        QCOMPARE(naming.decide("/V/Film.mkv", "mp4_720", "mp4", "/V").path, QByteArray("/V/Film.mp4"));
    }

    // A name that would pass the volume's 255 bytes is shortened at a whole character, the mark
    // and the extension kept: a 254-byte Cyrillic name whose plain output name is taken.
    void longNamesShortened()
    {
        const QByteArray base = QString(126, QChar(0x0444)).toUtf8() + "ab"; // 254 bytes
        const QByteArray source = "/V/" + base + ".mkv";
        TableDisk disk;
        disk.entries.insert(source, TableDisk::Entry::ofInode(1));
        OutputNaming naming(disk);
        naming.addSource({1, 1});
        const OutputNaming::Destination plain = naming.decide(source, "mp4_720", "mp4", "/out");
        const QByteArray plainName = NativeUrl::fileName(plain.path);
        QVERIFY2(plainName.size() >= 254 && plainName.size() <= 255 && plainName.endsWith(".mp4"),
                 plainName.constData());
        QCOMPARE(QString::fromUtf8(plainName).toUtf8(), plainName); // no character cut through
        disk.entries.insert(plain.path, TableDisk::Entry::ofInode(2));
        const OutputNaming::Destination next = naming.decide(source, "mp4_720", "mp4", "/out");
        const QByteArray name = NativeUrl::fileName(next.path);
        QVERIFY2(name.size() <= 255 && name.endsWith(" (Tarnel).mp4"), name.constData());
        QVERIFY(QString::fromUtf8(name).toUtf8() == name); // no character cut through
        QVERIFY(QString::fromUtf8(name).startsWith(QString(100, QChar(0x0444))));
        // The fitting itself: nothing fits, one character, a name that needs no cut.
        QCOMPARE(OutputNaming::fitName(base, " (Tarnel)", ".mp4", 12), QByteArray());
        QCOMPARE(OutputNaming::fitName(base, " (Tarnel)", ".mp4", 15), QString(QChar(0x0444)).toUtf8() + " (Tarnel).mp4");
        QCOMPARE(OutputNaming::fitName("Film", {}, ".mp4", 255), QByteArray("Film.mp4"));
    }

    // A source leaves the list: its file is no longer protected (counted, so a file listed twice
    // stays protected until both are gone); a name found taken at the final move is passed over.
    void listedSourcesAndTakenNames()
    {
        TableDisk disk;
        disk.entries.insert("/V/Film.mkv", TableDisk::Entry::ofInode(1));
        disk.entries.insert("/V/Film.mp4", TableDisk::Entry::ofInode(2));
        disk.entries.insert("/V/x.mkv", TableDisk::Entry::ofInode(3));
        OutputNaming naming(disk);
        naming.addSource({1, 2});
        naming.addSource({1, 2});
        QCOMPARE(naming.decide("/V/x.mkv", "mp4_720", "mp4", "/out").path, QByteArray("/out/x.mp4"));
        QCOMPARE(naming.decide("/V/x.mkv", "mp4_720", "mp4", "/out", {"/out/x.mp4"}).path,
                 QByteArray("/out/x (Tarnel).mp4"));
        // Film.mp4 is a listed source, and also a file of the user's: never replaced.
        QCOMPARE(naming.decide("/V/Film.mkv", "mp4_720", "mp4", "/V").path,
                 QByteArray("/V/Film (Tarnel).mp4"));
        naming.removeSource({1, 2});
        naming.removeSource({1, 2});
        QCOMPARE(naming.decide("/V/Film.mkv", "mp4_720", "mp4", "/V").path,
                 QByteArray("/V/Film (Tarnel).mp4"));
        // A write that did not happen frees its name again.
        QVERIFY(naming.beginWriting("/out/Film.mp4", "/a/Film.mkv", "mp4_720"));
        QCOMPARE(naming.decide("/b/Film.mkv", "mp4_720", "mp4", "/out").path,
                 QByteArray("/out/Film (Tarnel).mp4"));
        naming.endWriting("/out/Film.mp4", false, true);
        QCOMPARE(naming.decide("/b/Film.mkv", "mp4_720", "mp4", "/out").path, QByteArray("/out/Film.mp4"));
    }
};

QTEST_GUILESS_MAIN(NamingTest)
#include "tst_naming.moc"
