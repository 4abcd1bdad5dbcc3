// The tool locator: the fixed folders in order, then the login shell.
#include "tools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates or overwrites a file with the given bytes and sets owner read and write, adding owner
// execute only when asked, so tests can plant both runnable and non-runnable files under a tool's
// name.
void writeFile(const QString &path, const QByteArray &content, bool executable)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    // The permissions replace whatever the file had, so a plain file ends with no execute bit at
    // all, which the locator must treat as not a tool.
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        perms |= QFile::ExeOwner;
    QVERIFY(f.setPermissions(perms));
}

} // namespace

// Each test runs against four fresh folders standing in for the fixed search list and a shell that
// prints nothing, so only the folder scan can find a tool unless a test swaps the shell.
class TestTools : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The per-test folders in search order; index 0 is searched first.
    QStringList m_folders;
    QString m_silentShell;

private slots:
    void init()
    {
        m_folders.clear();
        // The counter gives each test its own folder names in the shared temporary folder, for
        // example "2-homebrew" to "2-usr" in the second test, so files left by an earlier test
        // never reach a later search.
        static int round = 0;
        ++round;
        for (const char *name : {"homebrew", "local", "opt-local", "usr"}) {
            const QString folder = m_dir.filePath(QString("%1-%2").arg(round).arg(name));
            QDir().mkpath(folder);
            m_folders << folder;
        }
        // Replaces the built-in folder list; cleanup passes an empty list to bring the defaults
        // back.
        Tools::setSearchPathsForTesting(m_folders);
        // A shell that finds nothing, so only the folders count.
        m_silentShell = m_dir.filePath("silent-shell");
        writeFile(m_silentShell, "#!/bin/sh\nexit 0\n", true);
        Tools::setShellForTesting(m_silentShell);
    }

    void cleanup()
    {
        // Empty overrides restore the locator's defaults so one test's folders and shell do not
        // leak into the next.
        Tools::setSearchPathsForTesting({});
        Tools::setShellForTesting({});
    }

    void defaultsAreTheFixedFolders()
    {
        // With the override cleared inside the test, the built-in four folders must come back in
        // this order.
        Tools::setSearchPathsForTesting({});
        QCOMPARE(Tools::searchPaths(),
                 (QStringList{"/opt/homebrew/bin", "/usr/local/bin", "/opt/local/bin", "/usr/bin"}));
    }

    // Rows name folder indices; in "not executable is passed over" folder 0 holds a plain file and
    // folder 1 an executable one, so the search must skip folder 0 and answer folder 1.
    void folderOrder_data()
    {
        // Which of the four folders hold a file named "tarnel-tool", and whether it may run;
        // the expected folder, or -1 for none.
        QTest::addColumn<QList<int>>("executable");
        QTest::addColumn<QList<int>>("plain");
        QTest::addColumn<int>("expected");
        QTest::newRow("first of two wins") << QList<int>{0, 1} << QList<int>{} << 0;
        QTest::newRow("only the last") << QList<int>{3} << QList<int>{} << 3;
        QTest::newRow("not executable is passed over") << QList<int>{1} << QList<int>{0} << 1;
        QTest::newRow("none executable") << QList<int>{} << QList<int>{0, 2} << -1;
        QTest::newRow("nowhere") << QList<int>{} << QList<int>{} << -1;
    }

    void folderOrder()
    {
        QFETCH(QList<int>, executable);
        QFETCH(QList<int>, plain);
        QFETCH(int, expected);
        for (int i : executable)
            writeFile(m_folders[i] + "/tarnel-tool", "#!/bin/sh\n", true);
        for (int i : plain)
            writeFile(m_folders[i] + "/tarnel-tool", "#!/bin/sh\n", false);
        const auto found = Tools::find("tarnel-tool");
        // For -1 the result must be empty; otherwise it is the full path in the expected folder.
        if (expected < 0)
            QVERIFY(!found);
        else
            QCOMPARE(found.value_or(QString()), m_folders[expected] + "/tarnel-tool");
    }

    void aFolderThatIsNamedLikeTheToolIsNotATool()
    {
        // A directory normally carries execute permission, so this checks that a folder named like
        // the tool is not accepted.
        QDir().mkpath(m_folders[0] + "/tarnel-tool");
        QVERIFY(!Tools::find("tarnel-tool"));
    }

    // The first lookup misses; a file created afterwards must be found by the next call, so
    // results are not kept between calls.
    void nothingIsCached()
    {
        QVERIFY(!Tools::find("tarnel-tool"));
        writeFile(m_folders[2] + "/tarnel-tool", "#!/bin/sh\n", true);
        QCOMPARE(Tools::find("tarnel-tool").value_or(QString()), m_folders[2] + "/tarnel-tool");
    }

    // The shell is asked with exactly "-lc" and "command -v NAME"; what it prints is trimmed.
    void shellArgumentsAndAnswer_data()
    {
        QTest::addColumn<QByteArray>("printed");
        QTest::addColumn<bool>("found");
        QTest::newRow("path and newline") << QByteArray("@TOOL@\n") << true;
        QTest::newRow("surrounding white space") << QByteArray("  \t@TOOL@  \r\n\n") << true;
        QTest::newRow("greeting first") << QByteArray("Добро пожаловать!\nLast login: today\n@TOOL@\n") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("alias definition") << QByteArray("alias tarnel-tool='ls'\n") << false;
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe@TOOL@\n") << false;
    }

    // The recording shell appends each argument it receives, one per line, to shell-args and then
    // prints the row's output, so the test checks both what the locator passed and how it reads
    // the answer.
    void shellArgumentsAndAnswer()
    {
        QFETCH(QByteArray, printed);
        QFETCH(bool, found);
        // The tool sits outside every search folder, in a folder with a space, so only the shell's
        // answer can find it and the space must survive the parsing.
        const QString tool = m_dir.filePath("shell tools/tarnel-tool");
        QDir().mkpath(QFileInfo(tool).path());
        writeFile(tool, "#!/bin/sh\n", true);
        const QString argsFile = m_dir.filePath("shell-args");
        // Removed first because the shell appends; lines from an earlier row would break the exact
        // comparison.
        QFile::remove(argsFile);
        const QString printedFile = m_dir.filePath("shell-output");
        // @TOOL@ in the row becomes the real tool path before the shell prints it.
        writeFile(printedFile, printed.replace("@TOOL@", tool.toUtf8()), false);
        const QString shell = m_dir.filePath("recording-shell");
        writeFile(shell,
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + argsFile.toUtf8() +
                      "'; done\ncat '" + printedFile.toUtf8() + "'\n",
                  true);
        Tools::setShellForTesting(shell);

        const auto result = Tools::find("tarnel-tool");
        QFile args(argsFile);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll(), QByteArray("-lc\ncommand -v tarnel-tool\n"));
        if (found)
            QCOMPARE(result.value_or(QString()), tool);
        else
            QVERIFY(!result);
    }

    // The real login shell: a tool that lives only in a folder the user's profile adds to the
    // search path, in a folder with spaces, behind a profile that greets.
    void realLoginShell()
    {
        // With no override the locator starts the real login shell, which reads the .profile
        // planted under the temporary HOME.
        Tools::setShellForTesting({});
        QTemporaryDir home;
        const QString folder = home.filePath("my tools");
        QDir().mkpath(folder);
        writeFile(folder + "/tarnel-login-tool", "#!/bin/sh\n", true);
        writeFile(home.filePath(".profile"),
                  "echo 'Добро пожаловать'\nPATH=\"$HOME/my tools:$PATH\"\nexport PATH\n", false);
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        const auto found = Tools::find("tarnel-login-tool");
        const auto missing = Tools::find("tarnel-no-such-tool");
        // HOME is put back right after the two lookups, before any comparison that could end the
        // test early.
        qputenv("HOME", oldHome);
        QCOMPARE(found.value_or(QString()), folder + "/tarnel-login-tool");
        QVERIFY(!missing);
    }

    void aShellThatCannotStart()
    {
        Tools::setShellForTesting(m_dir.filePath("no-such-shell"));
        // A shell that cannot be launched yields no tool rather than a failure.
        QVERIFY(!Tools::find("tarnel-tool"));
    }
};

QTEST_GUILESS_MAIN(TestTools)
#include "tst_tools.moc"
