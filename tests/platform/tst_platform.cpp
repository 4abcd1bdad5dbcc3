/*
 * Exercises the platform helpers through their public calls: locale-independent number parsing,
 * natural sort order, native file listing and identity, child processes with time bounds and
 * priority, signal delivery to the event loop, error texts, mount-table lookup and cross-thread
 * volume calls. File tests work on byte paths from QFile::encodeName, and touch and ScratchDir let
 * them create and later remove names that are not valid UTF-8. Tests that switch the C or Qt
 * locale switch it back before comparing, so a failing comparison does not leave later tests under
 * that locale.
 */
#include "argumentpath.h"
#include "files.h"
#include "naturalorder.h"
#include "numbers.h"
#include "process.h"
#include "scheduling.h"
#include "termination.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes one byte, which the size test relies on.
void touch(const QByteArray &nativePath)
{
    // QFile cannot open a name that is not UTF-8; use the C library for those.
    FILE *file = ::fopen(nativePath.constData(), "w");
    QVERIFY(file);
    ::fputs("x", file);
    ::fclose(file);
}

// A temporary folder that is also emptied of names Qt cannot see (not valid UTF-8).
struct ScratchDir : QTemporaryDir
{
    // Removes the tree through std::filesystem on the encoded byte path before the base destructor
    // runs; errors are ignored so a failed cleanup cannot fail a test.
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(path()).toStdString(), ignored);
    }
};

// The state letter of a process in /proc ('Z' for a zombie); 0 when it is gone.
char processState(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = f.readAll();
    // The last ')' is used because the command name inside the parentheses may itself hold ')' or
    // spaces; the state letter sits two bytes after it, so for "123 (sh) S ..." close is 7 and the
    // letter at 9 is 'S'.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

// `paths` in the order NaturalOrder gives them.
QStringList naturallySorted(const QStringList &paths)
{
    QStringList sorted;
    // sortedOrder gives indices into paths, not strings, so they are mapped back here.
    for (qsizetype i : NaturalOrder::sortedOrder(paths))
        sorted.append(paths.at(i));
    return sorted;
}

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    // Rows accept plain, whole, exponent and signed forms and reject any surrounding space,
    // trailing text, a comma, an empty text, a lone sign or two signs; rejected rows carry 0.0
    // only to fill the column.
    void parseDouble_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal") << "2.5" << true << 2.5;
        QTest::newRow("whole") << "600" << true << 600.0;
        QTest::newRow("exponent") << "1e3" << true << 1000.0;
        QTest::newRow("plus sign") << "+1.5" << true << 1.5;
        QTest::newRow("negative") << "-0.25" << true << -0.25;
        QTest::newRow("comma is not a separator") << "2,5" << false << 0.0;
        QTest::newRow("leading space") << " 2.5" << false << 0.0;
        QTest::newRow("trailing space") << "2.5 " << false << 0.0;
        QTest::newRow("trailing text") << "2.5x" << false << 0.0;
        QTest::newRow("N/A") << "N/A" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("lone plus") << "+" << false << 0.0;
        QTest::newRow("plus minus") << "+-1" << false << 0.0;
    }

    // The user's locale must not change how numbers are read: under ru_RU the C library reads
    // "2.5" as 2.
    void parseDouble()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // The test fails outright when this locale is missing instead of passing without having
        // checked anything.
        const char *previous = std::setlocale(LC_ALL, "ru_RU.UTF-8");
        QVERIFY2(previous, "the ru_RU.UTF-8 locale is missing (package locales-all)");
        const auto parsed = Numbers::parseDouble(QStringView(text));
        // Put back to "C" before comparing, since a failing QCOMPARE returns at once and would
        // leave ru_RU in place for later tests.
        std::setlocale(LC_ALL, "C");
        QCOMPARE(parsed.has_value(), ok);
        if (ok)
            QCOMPARE(*parsed, value);
    }

    void naturalOrder_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C locale, as in CI") << "C";
        QTest::newRow("ru_RU") << "ru_RU";
        QTest::newRow("en_US") << "en_US";
    }

    void naturalOrder()
    {
        QFETCH(QString, locale);
        // The same inputs must sort the same under every default QLocale, so the order cannot
        // follow locale collation.
        QLocale::setDefault(QLocale(locale));
        QStringList latin = {"/v/Ep 10.mkv", "/v/ep 2.mkv", "/v/Ep 1.mkv",
                             "/v/b.mkv",     "/v/A.mkv",    "/v/sub/c.avi"};
        QStringList cyrillic = {"/v/Серия 10.mkv", "/v/серия 9.mkv", "/v/Серия 1.mkv"};
        latin = naturallySorted(latin);
        cyrillic = naturallySorted(cyrillic);
        QLocale::setDefault(QLocale::system());
        // Numbers compare by value, so 1, 2, 10 rather than 1, 10, 2, letter case is ignored, and
        // the file in the sub folder comes after every file directly in /v.
        QCOMPARE(latin, (QStringList{"/v/A.mkv", "/v/b.mkv", "/v/Ep 1.mkv", "/v/ep 2.mkv", "/v/Ep 10.mkv",
                                     "/v/sub/c.avi"}));
        QCOMPARE(cyrillic, (QStringList{"/v/Серия 1.mkv", "/v/серия 9.mkv", "/v/Серия 10.mkv"}));
    }

    void naturalOrderIsStable()
    {
        // Case-insensitive: these compare equal and keep their order.
        QStringList paths = {"/v/B.mkv", "/v/a.mkv", "/v/b.mkv"};
        paths = naturallySorted(paths);
        // The two inputs hold the same names in different order and B and b swap places in the
        // results, so equal keys keep their input order instead of being split by case.
        QCOMPARE(paths, (QStringList{"/v/a.mkv", "/v/B.mkv", "/v/b.mkv"}));
        paths = {"/v/b.mkv", "/v/a.mkv", "/v/B.mkv"};
        paths = naturallySorted(paths);
        QCOMPARE(paths, (QStringList{"/v/a.mkv", "/v/b.mkv", "/v/B.mkv"}));
    }

    void enumerateSkipsHiddenAndKeepsEveryName()
    {
        ScratchDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        QVERIFY(QDir(dir.path()).mkpath("sub/deeper"));
        QVERIFY(QDir(dir.path()).mkpath(".hidden-folder"));
        QVERIFY(QDir(dir.path()).mkpath("elsewhere"));
        touch(root + "/a.mkv");
        touch(root + "/.hidden.mkv");
        touch(root + "/.hidden-folder/inside.mkv");
        touch(root + "/sub/deeper/c.avi");
        touch(root + "/sub/Фильм «1».mkv");
        touch(root + "/bad \xff name.mkv");
        touch(root + "/elsewhere/linked.mkv");
        QVERIFY(::symlink((root + "/elsewhere").constData(), (root + "/sub/link-to-elsewhere").constData()) ==
                0);

        // Expected: hidden files and everything in a hidden folder left out, the non-UTF-8 name
        // returned byte for byte, and linked.mkv listed only at its real path, with no entry under
        // sub/link-to-elsewhere.
        QList<QByteArray> found = Files::enumerateNative(root);
        // Both lists are sorted so the test does not depend on the order in which entries are
        // listed.
        std::sort(found.begin(), found.end());
        QList<QByteArray> expected = {root + "/a.mkv", root + "/bad \xff name.mkv",
                                      root + "/elsewhere/linked.mkv", root + "/sub/deeper/c.avi",
                                      root + "/sub/Фильм «1».mkv"};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(found, expected);

        // A missing root gives an empty list rather than a failure.
        QVERIFY(Files::enumerateNative(root + "/does-not-exist").isEmpty());
    }

    void createDirectories()
    {
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        QString error;
        QVERIFY(Files::createDirectories(root + "/x/y/z", &error));
        QVERIFY(Files::createDirectories(root + "/x/y/z", &error)); // an existing folder is fine
        touch(root + "/file");
        // A regular file partway along the path must make creation fail.
        QVERIFY(!Files::createDirectories(root + "/file/inside", &error));
        QVERIFY2(!error.isEmpty(), "a failure carries the platform's description");
    }

    void sizesAndIdentity()
    {
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        const QByteArray file = root + "/f.mkv";
        touch(file);
        // touch wrote one byte; a missing path and a folder both report 0.
        QCOMPARE(Files::fileSize(file), qint64(1));
        QCOMPARE(Files::fileSize(root + "/missing"), qint64(0));
        QCOMPARE(Files::fileSize(root), qint64(0));

        QVERIFY(::symlink(file.constData(), (root + "/link.mkv").constData()) == 0);
        QVERIFY(::link(file.constData(), (root + "/hard.mkv").constData()) == 0);
        // The same identity must come back through a "." segment, a symlink and a hard link.
        const std::optional<Files::FileId> id = Files::identity(file);
        QVERIFY(id);
        // Every spelling that reaches the file names the same file.
        QCOMPARE(Files::identity(root + "/./f.mkv"), id);
        QCOMPARE(Files::identity(root + "/link.mkv"), id);
        QCOMPARE(Files::identity(root + "/hard.mkv"), id);
        // "sub" does not exist, so the ".." segment cannot be resolved and no identity comes back.
        QCOMPARE(Files::identity(root + "/sub/../f.mkv"), std::optional<Files::FileId>()); // no "sub"
        QVERIFY(Files::identity(root) != id);
        QCOMPARE(Files::identity(root + "/new.mp4"), std::optional<Files::FileId>());
        QCOMPARE(Files::kind(file), Files::Kind::Regular);
        QCOMPARE(Files::kind(root), Files::Kind::Folder);
        QCOMPARE(Files::kind(root + "/new.mp4"), Files::Kind::Missing);
        // A FIFO is neither a regular file nor a folder, so kind reports Other.
        QVERIFY(::mkfifo((root + "/pipe.mkv").constData(), 0600) == 0);
        QCOMPARE(Files::kind(root + "/pipe.mkv"), Files::Kind::Other);
        // A link that leads nowhere reaches no file but still takes its name.
        QVERIFY(::symlink((root + "/gone").constData(), (root + "/dangling.mp4").constData()) == 0);
        QCOMPARE(Files::identity(root + "/dangling.mp4"), std::optional<Files::FileId>());
        // occupied counts the link's own name, while identity follows the link and finds nothing;
        // a name never used is free.
        QVERIFY(Files::occupied(root + "/dangling.mp4"));
        QVERIFY(!Files::occupied(root + "/new.mp4"));

        QVERIFY(Files::remove(file));
        // The second remove fails because the file is already gone.
        QVERIFY(!Files::remove(file));
    }

    void executableTest()
    {
        QTemporaryDir dir;
        const QByteArray tool = QFile::encodeName(dir.filePath("tool"));
        touch(tool);
        // touch creates the file without any execute bit, so it is not a program until the owner
        // execute bit is set.
        QVERIFY(!Files::isExecutableFile(tool));
        QVERIFY(QFile::setPermissions(dir.filePath("tool"), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(Files::isExecutableFile(tool));
        QVERIFY(!Files::isExecutableFile(QFile::encodeName(dir.path()))); // folders are not programs
        QVERIFY(!Files::isExecutableFile(QByteArray()));
    }

    void argumentPathReachesTheFile()
    {
        ScratchDir dir;
        const QByteArray plain = QFile::encodeName(dir.filePath("-plain «имя».mkv"));
        const QByteArray odd = QFile::encodeName(dir.path()) + "/odd \xff\xfe.mkv";
        touch(plain);
        touch(odd);
        {
            // A name that decodes cleanly, even one starting with '-' and holding non-ASCII
            // characters, comes back as its own decoded text.
            const Files::ArgumentPath a(plain);
            QCOMPARE(a.text(), QFile::decodeName(plain));
        }
        QString linkText;
        {
            // For a name that cannot be decoded, text() gives another representable path ending in
            // .mkv, a symlink whose target is exactly the original bytes, so it reaches the same
            // file.
            const Files::ArgumentPath a(odd);
            linkText = a.text();
            QVERIFY(Files::isRepresentable(QFile::encodeName(linkText)));
            QVERIFY(linkText.endsWith(".mkv"));
            QCOMPARE(Files::identity(QFile::encodeName(linkText)), Files::identity(odd));
            QCOMPARE(QFileInfo(linkText).symLinkTarget().isEmpty(), false);
            char buffer[4096];
            const ssize_t n = ::readlink(QFile::encodeName(linkText).constData(), buffer, sizeof buffer);
            QCOMPARE(QByteArray(buffer, int(n)), odd);
        }
        // Checked after the inner block ends, so the link must be removed when the ArgumentPath is
        // destroyed.
        QVERIFY2(!QFileInfo::exists(linkText) && !QFileInfo(linkText).isSymLink(),
                 "the link goes with the object");
    }

    void runReadsOutputAndStatus()
    {
        const ProcessResult r = Processes::run("/bin/sh", {"-c", "printf 'a b\\n'; echo err >&2; exit 3"},
                                               std::chrono::seconds(10));
        QVERIFY(r.started);
        QVERIFY(!r.timedOut);
        QCOMPARE(r.exitCode, 3);
        // The expected output lacks "err", so standard error is not mixed into standardOutput.
        QCOMPARE(r.standardOutput, QByteArray("a b\n"));
    }

    void runGivesANullStandardInput()
    {
        // `cat` would wait for ever on an inherited terminal or pipe.
        const ProcessResult r = Processes::run("/bin/cat", {}, std::chrono::seconds(10));
        QVERIFY(r.started);
        QVERIFY(!r.timedOut);
        // cat ends at once with no output, showing its standard input is at end of file.
        QCOMPARE(r.standardOutput, QByteArray());
    }

    void runKillsAProgramThatDoesNotAnswer()
    {
        QElapsedTimer timer;
        timer.start();
        // A 300 ms bound on a 30 s sleep; the 10 s ceiling checks the call returns soon after the
        // bound rather than waiting for the sleep.
        const ProcessResult r = Processes::run("/bin/sleep", {"30"}, std::chrono::milliseconds(300));
        QVERIFY(r.started);
        QVERIFY(r.timedOut);
        QVERIFY(timer.elapsed() < 10000);
    }

    // A login shell (or a wrapper) that starts a child of its own: on the time bound the whole
    // group ends, not only the shell.
    void runEndsTheWholeGroupOnItsTimeBound()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath("pid");
        // The shell writes its background sleep's process ID to the file and waits; after the
        // bound that child must end too.
        const ProcessResult r =
            Processes::run("/bin/sh", {"-c", "sleep 61 & echo $! > '" + pidFile + "'; wait"},
                           std::chrono::milliseconds(500));
        QVERIFY(r.timedOut);
        QFile f(pidFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const pid_t pid = f.readAll().trimmed().toInt();
        QVERIFY(pid > 0);
        // Gone, or a zombie waiting for whoever adopted it.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0 || processState(pid) == 'Z', 5000);
    }

    // Probes run at a lower priority than the window, so a burst of them cannot starve it.
    void backgroundChildrenRunAtALowerPriority()
    {
        // nice with no arguments prints its own niceness, which it takes from the priority it was
        // started with.
        const auto niceness = [](Processes::Priority priority) {
            const ProcessResult r = Processes::run("/usr/bin/nice", {}, std::chrono::seconds(10), priority);
            return r.standardOutput.trimmed().toInt();
        };
        const int normal = niceness(Processes::Priority::Normal);
        // Background is expected to add 10 to the normal niceness, capped at 19: normal 0 gives
        // 10, normal 15 gives 19.
        QCOMPARE(niceness(Processes::Priority::Background), qMin(normal + 10, 19));
    }

    void terminationSignalReachesTheEventLoop()
    {
        int calls = 0;
        Termination::onSignal([&calls] { ++calls; });
        ::raise(SIGTERM);
        // QTRY_COMPARE spins the event loop until the handler has run, and the count must be
        // exactly one.
        QTRY_COMPARE(calls, 1);
    }

    // The system's texts are Russian and readable whatever the encoding of the user's locale.
    void errorTextInRussian_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::newRow("ru_RU.UTF-8") << QByteArray("ru_RU.UTF-8");
        QTest::newRow("ru_RU.KOI8-R") << QByteArray("ru_RU.KOI8-R");
        QTest::newRow("ru_RU.CP1251") << QByteArray("ru_RU.CP1251");
        QTest::newRow("C") << QByteArray("C");
    }
    void errorTextInRussian()
    {
        QFETCH(QByteArray, locale);
        // Copied because the text setlocale returns may be overwritten by the next call.
        const QByteArray saved = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, locale.constData()))
            QSKIP("locale not installed (scripts/install-deps installs locales-all)");
        const QString noSpace = Files::errorText(ENOSPC);
        const QString tooLarge = Files::errorText(EFBIG);
        // Restored before comparing; the expected texts are the same in every row, including "C",
        // so they do not follow the process locale.
        std::setlocale(LC_ALL, saved.constData());
        QCOMPARE(noSpace, QStringLiteral("На устройстве не осталось свободного места"));
        QCOMPARE(tooLarge, QStringLiteral("Файл слишком велик"));
    }

    // The mount that holds a path, by the mount table's longest mount point: FAT is told from
    // its type even through FUSE, where statfs names FUSE alone.
    void mountType_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("root") << QByteArray("/home/u/Film.mkv") << QByteArray("ext4");
        QTest::newRow("a stick") << QByteArray("/media/u/STICK/Films") << QByteArray("vfat");
        QTest::newRow("through fusefat, a space in the mount point")
            << QByteArray("/tmp/my stick/a.mp4") << QByteArray("fuse.fusefat");
        // "/media/u/STICK2" starts with the text "/media/u/STICK" but is not inside that folder,
        // so the match must end at a path boundary and the root mount's type wins.
        QTest::newRow("a prefix that is not the folder")
            << QByteArray("/media/u/STICK2/a") << QByteArray("ext4");
        QTest::newRow("the mount point itself") << QByteArray("/media/u/STICK") << QByteArray("vfat");
    }
    void mountType()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, type);
        // Lines follow the kernel's mountinfo layout: the mount point is the fifth field, the type
        // comes after the " - " separator, and a space in a mount point is written as \040.
        const QByteArray table =
            "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
            "40 22 8:17 / /media/u/STICK rw,nosuid shared:5 - vfat /dev/sdb1 rw,fmask=0022\n"
            "41 22 0:50 / /tmp/my\\040stick rw,nosuid shared:6 - fuse.fusefat /dev/fuse rw\n";
        QCOMPARE(Files::mountType(path, table), type);
    }

    // A volume call's answer comes back on the receiver's thread; the call itself ran elsewhere.
    // A receiver gone before the answer gets nothing (and nothing runs on a dead object), however
    // late the answer comes.
    void volumeAnswerReachesOnlyALivingReceiver()
    {
        QObject receiver;
        QThread *worker = nullptr;
        QThread *answeredOn = nullptr;
        // The first callable runs on another thread; its result is handed to the second callable
        // on the receiver's thread.
        Scheduling::answerOnVolume(
            &receiver, [&worker] { worker = QThread::currentThread(); return 42; },
            [&answeredOn](int answer) {
                QCOMPARE(answer, 42);
                answeredOn = QThread::currentThread();
            });
        QTRY_VERIFY(answeredOn);
        QCOMPARE(answeredOn, QThread::currentThread());
        QVERIFY(worker && worker != QThread::currentThread());

        // The answer is held back until the receiver is gone.
        std::promise<void> release;
        // The shared future lets the copied lambda wait; the work blocks until release, so the
        // receiver is destroyed before any answer exists.
        std::shared_future<void> released = release.get_future().share();
        auto done = std::make_shared<std::atomic_bool>(false);
        auto answered = std::make_shared<std::atomic_bool>(false);
        {
            // Destroyed at the end of this block while its work is still waiting.
            auto gone = std::make_unique<QObject>();
            Scheduling::answerOnVolume(
                gone.get(), [released, done] { released.wait(); done->store(true); return 1; },
                [answered](int) { answered->store(true); });
        }
        // Lets the work finish only after its receiver is gone.
        release.set_value();
        QTRY_VERIFY(done->load());
        QTest::qWait(100); // the turn in which an answer would have been delivered
        QVERIFY(!answered->load());
    }

    void runReportsALaunchFailure()
    {
        const ProcessResult r = Processes::run("/nonexistent/tool", {}, std::chrono::seconds(5));
        // A launch failure reports not started with a non-empty error text.
        QVERIFY(!r.started);
        QVERIFY(!r.errorText.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
