// The texts and places that differ between systems: the install command the missing-ffmpeg
// notice shows, as each distribution's os-release file selects it, and the fixed texts.

#include "platformtexts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPlatformTexts : public QObject
{
    Q_OBJECT

private slots:
    void installCommand_data();
    void installCommand();
    void platformTexts();
};

// Each row pairs os-release contents with the expected command; rows whose ID has no row of its
// own, such as linuxmint, still expect apt when ID_LIKE lists ubuntu or debian.
void TestPlatformTexts::installCommand_data()
{
    QTest::addColumn<QByteArray>("osRelease"); // empty: no os-release file at all
    QTest::addColumn<QString>("command");
    const QString apt = QStringLiteral("sudo apt install ffmpeg");
    QTest::newRow("Debian")
        << QByteArray("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                      "VERSION_ID=\"12\"\nID=debian\nHOME_URL=\"https://www.debian.org/\"\n")
        << apt;
    QTest::newRow("Ubuntu") << QByteArray(
                                   "NAME=\"Ubuntu\"\nVERSION_ID=\"22.04\"\nID=ubuntu\nID_LIKE=debian\n")
                            << apt;
    QTest::newRow("Linux Mint") << QByteArray(
                                       "NAME=\"Linux Mint\"\nID=linuxmint\nID_LIKE=\"ubuntu debian\"\n")
                                << apt;
    QTest::newRow("Fedora") << QByteArray("NAME=\"Fedora Linux\"\nVERSION_ID=39\nID=fedora\n")
                            << QStringLiteral("sudo dnf install ffmpeg");
    QTest::newRow("Arch") << QByteArray("NAME=\"Arch Linux\"\nID=arch\nBUILD_ID=rolling\n")
                          << QStringLiteral("sudo pacman -S ffmpeg");
    QTest::newRow("openSUSE Tumbleweed")
        << QByteArray("NAME=\"openSUSE Tumbleweed\"\nID=\"opensuse-tumbleweed\"\nID_LIKE=\"opensuse suse\"\n")
        << QStringLiteral("sudo zypper install ffmpeg");
    // Single quotes and spaces around the line must still yield the ID.
    QTest::newRow("single quotes, spaces around")
        << QByteArray("  ID='fedora'  \n") << QStringLiteral("sudo dnf install ffmpeg");
    // An unrecognised system gets the same fallback command as a missing file.
    QTest::newRow("unknown") << QByteArray("NAME=\"Plan 9\"\nID=plan9\nID_LIKE=\"bell-labs\"\n")
                             << QStringLiteral("brew install ffmpeg");
    // Only a key named exactly ID counts; VERSION_ID and IDX must not match.
    QTest::newRow("ID only as part of another key")
        << QByteArray("VERSION_ID=debian\nIDX=arch\n") << QStringLiteral("brew install ffmpeg");
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("brew install ffmpeg");
}

void TestPlatformTexts::installCommand()
{
    QFETCH(QByteArray, osRelease);
    QFETCH(QString, command);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString path = dir.filePath(QStringLiteral("os-release"));
    // With empty content no file is written, so in the missing-file row neither listed path can be
    // read and only the fallback remains.
    if (!osRelease.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(osRelease);
        // The QFile closes when this block ends, flushing the contents before the file list below
        // is read.
        QCOMPARE(PlatformTexts::installCommandFor(osRelease), command);
    }
    // The first file that can be read decides.
    QCOMPARE(PlatformTexts::installCommandFromFiles({missing, path}), command);
}

void TestPlatformTexts::platformTexts()
{
    // Compared as exact strings, so any change to these fixed texts shows up here.
    QCOMPARE(PlatformTexts::revealTitle, QStringLiteral("Показать в папке"));
    QCOMPARE(
        PlatformTexts::installExplanation,
        QStringLiteral(
            "Приложение использует ffmpeg для конвертации.\nУстановите его одной командой в терминале:"));
}

QTEST_MAIN(TestPlatformTexts)
#include "tst_platformtexts.moc"
