#include "desktop.h"
#include "fakefilemanager.h"
#include "job.h"
#include "../support/jobtesting.h"
#include "viewtext.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using State = Job::State;

class TestViewText : public QObject
{
    Q_OBJECT

private slots:
    void counter_data();
    void counter();
    void folderLine_data();
    void folderLine();
    void revealTarget_data();
    void revealTarget();

    void installCommand_data();
    void installCommand();
    void platformTexts();
    void breakBetweenWords();
    void copyReplacesClipboard();
    void revealAsksTheFileManager();
    void revealFallsBackToTheFolder_data();
    void revealFallsBackToTheFolder();
    void revealIgnoresNonLocalUrls();
    void revealOfAJobWithoutOutputDoesNothing();
};

void TestViewText::counter_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("none done") << qint64(0) << qint64(3) << QStringLiteral("0 из 3");
    QTest::newRow("one done") << qint64(1) << qint64(3) << QStringLiteral("1 из 3");
    QTest::newRow("all done") << qint64(3) << qint64(3) << QStringLiteral("3 из 3");
    QTest::newRow("empty list") << qint64(0) << qint64(0) << QStringLiteral("0 из 0");
    QTest::newRow("no plural forms, no grouping")
        << qint64(21) << qint64(12345) << QStringLiteral("21 из 12345");
}

void TestViewText::counter()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    QCOMPARE(ViewText::counter(done, total), text);
}

void TestViewText::folderLine_data()
{
    QTest::addColumn<QUrl>("folder");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QUrl() << QStringLiteral("Рядом с исходником");
    QTest::newRow("folder") << QUrl::fromLocalFile("/Volumes/Stick/Out") << QStringLiteral("Out");
    QTest::newRow("trailing slash") << QUrl::fromLocalFile("/Volumes/Stick/Out/") << QStringLiteral("Out");
    QTest::newRow("root") << QUrl::fromLocalFile("/") << QStringLiteral("/");
    QTest::newRow("spaces and Cyrillic")
        << QUrl::fromLocalFile("/home/я/Мои видео") << QStringLiteral("Мои видео");
    QTest::newRow("encoded url") << QUrl(QStringLiteral(
                                        "file:///media/usb/%D0%A4%D0%B8%D0%BB%D1%8C%D0%BC%D1%8B"))
                                 << QStringLiteral("Фильмы");
}

void TestViewText::folderLine()
{
    QFETCH(QUrl, folder);
    QFETCH(QString, text);
    QCOMPARE(ViewText::folderLine(folder), text);
}

void TestViewText::revealTarget_data()
{
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("target"); // index into the list, -1 for none

    const int W = int(State::Waiting), R = int(State::Running), D = int(State::Done), F = int(State::Failed),
              C = int(State::Cancelled);
    QTest::newRow("empty") << QList<int>{} << false << -1;
    QTest::newRow("nothing done") << QList<int>{W, F, C} << false << -1;
    QTest::newRow("done, failed, done: the last done") << QList<int>{D, F, D} << false << 2;
    QTest::newRow("done, failed: the earlier done") << QList<int>{D, F} << false << 0;
    QTest::newRow("done before waiting and cancelled") << QList<int>{W, D, C, W} << false << 1;
    QTest::newRow("none while running") << QList<int>{D, R, W} << true << -1;
}

void TestViewText::revealTarget()
{
    QFETCH(QList<int>, states);
    QFETCH(bool, running);
    QFETCH(int, target);

    std::vector<std::unique_ptr<Job>> owned;
    QList<Job *> jobs;
    for (int i = 0; i < states.size(); ++i) {
        owned.push_back(std::make_unique<Job>(QByteArray("/tmp/source-") + QByteArray::number(i) + ".mp4"));
        JobTesting::setState(*owned.back(), State(states[i]),
                               states[i] == int(State::Failed) ? QStringLiteral("код 1") : QString());
        jobs.append(owned.back().get());
    }
    QCOMPARE(ViewText::revealTarget(jobs, running), target < 0 ? nullptr : jobs[target]);
}

void TestViewText::installCommand_data()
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
    QTest::newRow("single quotes, spaces around")
        << QByteArray("  ID='fedora'  \n") << QStringLiteral("sudo dnf install ffmpeg");
    QTest::newRow("unknown") << QByteArray("NAME=\"Plan 9\"\nID=plan9\nID_LIKE=\"bell-labs\"\n")
                             << QStringLiteral("brew install ffmpeg");
    QTest::newRow("ID only as part of another key")
        << QByteArray("VERSION_ID=debian\nIDX=arch\n") << QStringLiteral("brew install ffmpeg");
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("brew install ffmpeg");
}

void TestViewText::installCommand()
{
    QFETCH(QByteArray, osRelease);
    QFETCH(QString, command);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString path = dir.filePath(QStringLiteral("os-release"));
    if (!osRelease.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(osRelease);
        QCOMPARE(ViewText::installCommandFor(osRelease), command);
    }
    // The first file that can be read decides.
    QCOMPARE(ViewText::installCommandFromFiles({missing, path}), command);
}

void TestViewText::platformTexts()
{
#ifdef Q_OS_MACOS
    QCOMPARE(ViewText::revealTitle(), QStringLiteral("Показать в Finder"));
    QVERIFY(ViewText::installExplanation().endsWith(QStringLiteral("в Терминале:")));
#else
    QCOMPARE(ViewText::revealTitle(), QStringLiteral("Показать в папке"));
    QCOMPARE(
        ViewText::installExplanation(),
        QStringLiteral(
            "Приложение использует ffmpeg для конвертации.\nУстановите его одной командой в терминале:"));
#endif
}

void TestViewText::breakBetweenWords()
{
    QCOMPARE(ViewText::breakBetweenWords(QStringLiteral("Магнитола — запасной (AVI/Xvid)")),
             QStringLiteral("Магнитола — запасной (AVI/\u2060Xvid)"));
    QCOMPARE(ViewText::breakBetweenWords(QStringLiteral("a/b/c")), QStringLiteral("a/\u2060b/\u2060c"));
    QCOMPARE(ViewText::breakBetweenWords(QStringLiteral("MP4 720p")), QStringLiteral("MP4 720p"));
}

void TestViewText::copyReplacesClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("something else entirely"));
    ViewTextSingleton text;
    // Exactly the command the notice shows, that of the running system.
    QCOMPARE(text.installCommand(), ViewText::installCommand());
    text.copyInstallCommand();
    QCOMPARE(clipboard->text(), text.installCommand());
    text.copyInstallCommand();
    QCOMPARE(clipboard->text(), text.installCommand());
}

void TestViewText::revealAsksTheFileManager()
{
    FakeFileManager manager;
    QVERIFY(manager.publish());
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");

    Desktop::revealFile(QUrl::fromLocalFile(QStringLiteral("/tmp/Tarnel Converted/Фильм #1.mp4")));
    QTRY_COMPARE(manager.calls.size(), 1);
    // One percent-encoded URI: spaces, '#' and Cyrillic survive the trip unchanged.
    QCOMPARE(manager.calls[0].size(), 1);
    QCOMPARE(QUrl(manager.calls[0][0]).toLocalFile(), QStringLiteral("/tmp/Tarnel Converted/Фильм #1.mp4"));
    QVERIFY(manager.calls[0][0].startsWith(QLatin1String("file:///tmp/Tarnel%20Converted/")));
    QTest::qWait(100);
    QVERIFY(opened.urls.isEmpty());

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    manager.withdraw();
}

void TestViewText::revealFallsBackToTheFolder_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("no file manager on the bus") << false;
    QTest::newRow("file manager answers with an error") << true;
}

void TestViewText::revealFallsBackToTheFolder()
{
    QFETCH(bool, present);
    FakeFileManager manager;
    manager.failing = true;
    if (present)
        QVERIFY(manager.publish());
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");

    Desktop::revealFile(QUrl::fromLocalFile(QStringLiteral("/tmp/out/Film.mp4")));
    QTRY_COMPARE(opened.urls.size(), 1);
    QCOMPARE(opened.urls[0], QUrl::fromLocalFile(QStringLiteral("/tmp/out")));
    QVERIFY(manager.calls.isEmpty());

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    if (present)
        manager.withdraw();
}

void TestViewText::revealIgnoresNonLocalUrls()
{
    FakeFileManager manager;
    QVERIFY(manager.publish());
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");

    Desktop::revealFile(QUrl(QStringLiteral("https://example.org/Film.mp4")));
    Desktop::revealFile(QUrl());
    QTest::qWait(200);
    QVERIFY(manager.calls.isEmpty());
    QVERIFY(opened.urls.isEmpty());

    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    manager.withdraw();
}

void TestViewText::revealOfAJobWithoutOutputDoesNothing()
{
    FakeFileManager manager;
    QVERIFY(manager.publish());
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");

    Job job(QByteArray("/tmp/Film.mkv"));
    JobTesting::setState(job, State::Done);
    ViewTextSingleton view;
    view.reveal(&job);
    view.reveal(nullptr);
    QTest::qWait(200);
    QVERIFY(manager.calls.isEmpty());
    QVERIFY(opened.urls.isEmpty());

    // An output that is gone is said so, in Russian, and nothing is asked of the file manager.
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("Film.mp4"));
    QSignalSpy failed(&view, &ViewTextSingleton::revealFailed);
    JobTesting::setOutputURL(job, QUrl::fromLocalFile(output));
    view.reveal(&job);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Файла «Film.mp4» больше нет"));
    QTest::qWait(100);
    QVERIFY(manager.calls.isEmpty());

    // The same job once its output is there is shown.
    QFile file(output);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    view.reveal(&job);
    QTRY_COMPARE(manager.calls.size(), 1);
    QCOMPARE(failed.size(), 1);

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    manager.withdraw();
}

QTEST_MAIN(TestViewText)
#include "tst_viewtext.moc"
