#include "desktop.h"
#include "fakefilemanager.h"
#include "job.h"
#include "platformtexts.h"
#include "../support/jobtesting.h"
#include "viewtext.h"
#include "viewtextsingleton.h"
#include "volumes.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using State = Job::State;

class TestViewText : public QObject
{
    Q_OBJECT

private slots:
    void counter_data();
    void counter();
    void folderLine_data();
    void folderLine();

    void breakBetweenWords();
    void copyReplacesClipboard();
    void revealAsksTheFileManager();
    void revealFallsBackToTheFolder_data();
    void revealFallsBackToTheFolder();
    void revealIgnoresNonLocalUrls();
    void revealOfAJobWithoutOutputDoesNothing();
    void revealOnAStalledShareKeepsTheWindowGoing();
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
    QCOMPARE(text.installCommand(), PlatformTexts::installCommand());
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
    QTRY_COMPARE(failed.size(), 1);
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

// «Показать в папке» for an output on a share that stopped answering: the press returns at once
// and the window's event loop keeps turning while the share stalls; once it answers, the file
// manager is asked.
void TestViewText::revealOnAStalledShareKeepsTheWindowGoing()
{
    using namespace std::chrono_literals;
    TestVolumes::FaultyVolume volume;
    if (!volume.mounted())
        QSKIP(qPrintable(volume.why()));
    FakeFileManager manager;
    QVERIFY(manager.publish());
    QFile file(volume.backingPath() + QStringLiteral("/Film.mp4"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    Job job(QByteArray("/tmp/Film.mkv"));
    JobTesting::setState(job, State::Done);
    JobTesting::setOutputURL(job, QUrl::fromLocalFile(volume.filePath(QStringLiteral("Film.mp4"))));
    ViewTextSingleton view;
    QSignalSpy failed(&view, &ViewTextSingleton::revealFailed);

    // Lifts itself after a minute: a reveal that waits on the share would return only then.
    volume.stallFor(60s, QStringLiteral("/"));
    QElapsedTimer pressed;
    pressed.start();
    view.reveal(&job);
    view.reveal(&job); // a second press while the first awaits its answer asks nothing more
    QVERIFY2(pressed.elapsed() < 30000, "the press waited for the share");
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
    tick.start(20);
    QTRY_VERIFY(ticks >= 10);
    QTRY_VERIFY(volume.operations().contains(QStringLiteral("getattr\t/Film.mp4")));
    QVERIFY(manager.calls.isEmpty());
    QVERIFY(failed.isEmpty());

    volume.unstall();
    QTRY_COMPARE(manager.calls.size(), 1);
    QTest::qWait(200);
    QCOMPARE(manager.calls.size(), 1);
    QVERIFY(failed.isEmpty());
    manager.withdraw();
}

QTEST_MAIN(TestViewText)
#include "tst_viewtext.moc"
