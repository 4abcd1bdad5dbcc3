// Where an output goes, decided from a table of what stands on a made-up disk: no file is
// touched, so every case of identity (case-folded twins, links, marks) can be laid out exactly.

#include "outputnaming.h"

#include <QHash>
#include <QTest>

namespace {

// The made-up disk: for each name that answers, the file it reaches (0: a link leading
// nowhere) and the mark the file carries (empty: none).
class TableDisk final : public FileIdentity
{
public:
    struct Entry
    {
        quint64 inode = 0;
        QByteArray mark;
    };
    QHash<QByteArray, Entry> entries;

    bool occupied(const QByteArray &path) const override { return entries.contains(path); }
    std::optional<Files::FileId> identity(const QByteArray &path) const override
    {
        const auto it = entries.constFind(path);
        if (it == entries.cend() || it->inode == 0)
            return std::nullopt;
        return Files::FileId{1, ino_t(it->inode)};
    }
    std::optional<QByteArray> mark(const QByteArray &path) const override
    {
        const auto it = entries.constFind(path);
        if (it == entries.cend() || it->mark.isEmpty())
            return std::nullopt;
        return it->mark;
    }
};

} // namespace

class NamingTest : public QObject
{
    Q_OBJECT

private slots:
    void decide_data()
    {
        // files: "path=inode" or "path=inode=marked source[=marked preset]"; listed: paths of
        // listed sources (each must be among the files); written: "output=source[=preset]"
        // written by this window. The preset is "mp4_720" unless given; the job's too.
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
        QTest::newRow("no extended attributes: an earlier launch's output")
            << QByteArray("/S/Film.mkv") << QByteArray("/S")
            << QByteArrayList{"/S/Film.mkv=1", "/S/Film.mp4=2"} << QByteArrayList{"/S/Film.mkv"} << none
            << QByteArray("/S/Film (Tarnel).mp4") << false;
        QTest::newRow("no extended attributes: this window's own output")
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
            const QString preset =
                parts.size() > 3 ? QString::fromUtf8(parts.at(3)) : QStringLiteral("mp4_720");
            disk.entries.insert(
                parts.at(0), {parts.at(1).toULongLong(),
                              parts.size() > 2 ? OutputNaming::markFor(parts.at(2), preset) : QByteArray()});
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
        disk.entries.insert("/V/Film.mkv", {1, {}});
        disk.entries.insert("/V/Film.mp4", {2, {}});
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

    // A source leaves the list: its file is no longer protected (counted, so a file listed twice
    // stays protected until both are gone); a name found taken at the final move is passed over.
    void listedSourcesAndTakenNames()
    {
        TableDisk disk;
        disk.entries.insert("/V/Film.mkv", {1, {}});
        disk.entries.insert("/V/Film.mp4", {2, {}});
        disk.entries.insert("/V/x.mkv", {3, {}});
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
