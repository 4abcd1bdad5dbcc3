/*
 * Unit tests of the window's text helpers and of revealing a converted file. Pure text functions
 * are checked against tables of input and expected Russian strings. The reveal tests publish a
 * FakeFileManager on the session bus and install a StandInOpener script, then watch which of the
 * two was reached. The expected order is to ask the file manager first and run the folder opener
 * only when that fails. Each test that publishes the manager withdraws it before returning, so the
 * next test can take the bus name again.
 */
#include "desktop.h"
#include "fakefilemanager.h"
#include "job.h"
#include "livestatus.h"
#include "platformtexts.h"
#include "../support/jobtesting.h"
#include "viewtext.h"
#include "viewtextsingleton.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using State = Job::State;

namespace {

// The folder opener the desktop runs when no file manager answers: a script that records the
// folder it was given and exits with `status`. Set as the opener while it lives.
class StandInOpener
{
public:
    explicit StandInOpener(int status = 0)
    {
        const QString script = m_dir.filePath(QStringLiteral("opener"));
        QFile file(script);
        if (file.open(QIODevice::WriteOnly)) {
            // The script appends its first argument as one line to the "opened" file beside it, so
            // urls() can read every call back in order; the file's path is embedded between single
            // quotes.
            file.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + m_dir.filePath(QStringLiteral("opened")).toUtf8() +
                       "'\nexit " + QByteArray::number(status) + "\n");
            file.close();
            // Without the owner-execute bit the desktop could not run the script as a program.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // Stays installed until the destructor resets the opener to an empty path.
        Desktop::setFolderOpener(script);
    }
    ~StandInOpener() { Desktop::setFolderOpener({}); }

    // The folders it was asked to open, as URLs, in order.
    QList<QUrl> urls() const
    {
        // If the opener never ran, the file is absent, open fails and the list stays empty.
        QFile file(m_dir.filePath(QStringLiteral("opened")));
        QList<QUrl> result;
        if (file.open(QIODevice::ReadOnly)) {
            // The final newline leaves an empty last piece; skipping empty lines keeps it out of
            // the result.
            for (const QByteArray &line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    result << QUrl::fromEncoded(line);
        }
        return result;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestViewText : public QObject
{
    Q_OBJECT

private slots:
    void counter_data();
    void counter();
    void folderLine_data();
    void folderLine();

    void breakBetweenWords();
    void failureText_data();
    void failureText();
    void asksBeforeClosing();
    void liveStatusLines();
    void copyReplacesClipboard();
    void revealAsksTheFileManager();
    void revealFallsBackToTheFolder_data();
    void revealFallsBackToTheFolder();
    void revealWithoutAnyOpener();
    void revealIgnoresNonLocalUrls();
    void revealOfAJobWithoutOutputDoesNothing();
};

void TestViewText::counter_data()
{
    // Each row expects "done из total"; with 0 and 0 the text is still built, as "0 из 0".
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("none done") << qint64(0) << qint64(3) << QStringLiteral("0 из 3");
    QTest::newRow("one done") << qint64(1) << qint64(3) << QStringLiteral("1 из 3");
    QTest::newRow("all done") << qint64(3) << qint64(3) << QStringLiteral("3 из 3");
    QTest::newRow("empty list") << qint64(0) << qint64(0) << QStringLiteral("0 из 0");
    // 21 would take a different plural form and 12345 could be grouped; the expected text has
    // neither.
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
    // An empty URL expects a fixed phrase; every other row expects only the last path segment,
    // with a trailing slash ignored and the root shown as "/".
    QTest::newRow("none") << QUrl() << QStringLiteral("Рядом с исходником");
    QTest::newRow("folder") << QUrl::fromLocalFile("/Volumes/Stick/Out") << QStringLiteral("Out");
    QTest::newRow("trailing slash") << QUrl::fromLocalFile("/Volumes/Stick/Out/") << QStringLiteral("Out");
    QTest::newRow("root") << QUrl::fromLocalFile("/") << QStringLiteral("/");
    QTest::newRow("spaces and Cyrillic")
        << QUrl::fromLocalFile("/home/я/Мои видео") << QStringLiteral("Мои видео");
    // The percent-encoded URL expects the decoded folder name shown in the next line, not the
    // escapes.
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
    // Expects a U+2060 word joiner after each '/', so "a/b/c" gains two; text without a slash
    // comes back unchanged.
    QCOMPARE(ViewText::breakBetweenWords(QStringLiteral("Магнитола — запасной (AVI/Xvid)")),
             QStringLiteral("Магнитола — запасной (AVI/\u2060Xvid)"));
    QCOMPARE(ViewText::breakBetweenWords(QStringLiteral("a/b/c")), QStringLiteral("a/\u2060b/\u2060c"));
    QCOMPARE(ViewText::breakBetweenWords(QStringLiteral("MP4 720p")), QStringLiteral("MP4 720p"));
}

void TestViewText::copyReplacesClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard first holds other text, so matching afterwards proves the copy replaced it.
    clipboard->setText(QStringLiteral("something else entirely"));
    ViewTextSingleton text;
    // Exactly the command the notice shows, that of the running system.
    QCOMPARE(text.installCommand(), PlatformTexts::installCommand());
    text.copyInstallCommand();
    QCOMPARE(clipboard->text(), text.installCommand());
    // A second copy must leave the same text, not a doubled or appended one.
    text.copyInstallCommand();
    QCOMPARE(clipboard->text(), text.installCommand());
}

void TestViewText::failureText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // Expected: only a lower-case first letter is raised; text that already starts with a capital,
    // a digit-free Latin line or a bracket is left alone.
    QTest::newRow("lower case") << "нет места на диске: Film.mp4" << "Нет места на диске: Film.mp4";
    QTest::newRow("code") << "код 1" << "Код 1";
    QTest::newRow("already a sentence") << "Файл не найден" << "Файл не найден";
    QTest::newRow("ffmpeg's own line") << "Invalid data found when processing input"
                                       << "Invalid data found when processing input";
    // The tool names stay lower case as whole words; "ffmpegs" in the next rows is raised because
    // it is only a prefix.
    QTest::newRow("the program's name keeps its spelling") << "ffmpeg не запускался" << "ffmpeg не запускался";
    QTest::newRow("ffprobe too") << "ffprobe: не ответил" << "ffprobe: не ответил";
    QTest::newRow("a word that only starts like it") << "ffmpegs" << "Ffmpegs";
    QTest::newRow("a bracket") << "[matroska @ 0x1] File ended prematurely" << "[matroska @ 0x1] File ended prematurely";
    // An empty message must come back empty rather than fail.
    QTest::newRow("empty") << QString() << QString();
}

void TestViewText::failureText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ViewText::failureText(message), shown);
}

void TestViewText::asksBeforeClosing()
{
    // Only first true and second false should ask; any call with a second argument of true never
    // does.
    QVERIFY(ViewText::asksBeforeClosing(true, false));
    QVERIFY(!ViewText::asksBeforeClosing(false, false));
    // The session ends the program: nobody is there to answer.
    QVERIFY(!ViewText::asksBeforeClosing(true, true));
    QVERIFY(!ViewText::asksBeforeClosing(false, true));
    QCOMPARE(ViewText::quitQuestion, QStringLiteral("Идёт конвертация. Остановить и выйти?"));
}

void TestViewText::liveStatusLines()
{
    // One outcome is reused, so each step changes some counts and keeps the others, with total
    // staying 3.
    BatchOutcome outcome;
    outcome.total = 3;
    outcome.done = 3;
    QCOMPARE(LiveStatus::batchEndLine(outcome), QStringLiteral("Конвертация завершена: готово 3 из 3"));
    // done 1 and failed 2 of 3 picks the "with errors" line, which lists the failures.
    outcome.done = 1;
    outcome.failed = 2;
    QCOMPARE(LiveStatus::batchEndLine(outcome),
             QStringLiteral("Конвертация завершена с ошибками: готово 1 из 3, ошибок 2"));
    outcome.failed = 1;
    // done 1, failed 1, cancelled 1: any cancellation picks the "stopped" line and adds the
    // cancelled count.
    outcome.cancelled = 1;
    QCOMPARE(LiveStatus::batchEndLine(outcome),
             QStringLiteral("Конвертация остановлена: готово 1 из 3, ошибок 1, отменено 1"));
    // The message is capitalised ("код 1" to "Код 1") after ". "; an empty message drops that
    // tail.
    QCOMPARE(LiveStatus::failureLine(QStringLiteral("Film.mkv"), QStringLiteral("код 1")),
             QStringLiteral("Ошибка: Film.mkv. Код 1"));
    QCOMPARE(LiveStatus::failureLine(QStringLiteral("Film.mkv"), QString()), QStringLiteral("Ошибка: Film.mkv"));
}

void TestViewText::revealAsksTheFileManager()
{
    // This manager is not failing, so the reveal should succeed on the bus and never reach the
    // opener.
    FakeFileManager manager;
    QVERIFY(manager.publish());
    StandInOpener opener;

    Desktop::revealFile(QUrl::fromLocalFile(QStringLiteral("/tmp/Tarnel Converted/Фильм #1.mp4")));
    // The call arrives over D-Bus asynchronously, so the test polls rather than checks once.
    QTRY_COMPARE(manager.calls.size(), 1);
    // One percent-encoded URI: spaces, '#' and Cyrillic survive the trip unchanged.
    QCOMPARE(manager.calls[0].size(), 1);
    QCOMPARE(QUrl(manager.calls[0][0]).toLocalFile(), QStringLiteral("/tmp/Tarnel Converted/Фильм #1.mp4"));
    QVERIFY(manager.calls[0][0].startsWith(QLatin1String("file:///tmp/Tarnel%20Converted/")));
    // A fallback could also be asynchronous; the wait gives it time to show up before the opener
    // is checked.
    QTest::qWait(300);
    QVERIFY(opener.urls().isEmpty());

    // Releases the bus name and object path so a later test can publish its own manager.
    manager.withdraw();
}

void TestViewText::revealFallsBackToTheFolder_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("openerStatus");
    QTest::addColumn<QString>("failure");
    QTest::newRow("no file manager on the bus") << false << 0 << QString();
    QTest::newRow("file manager answers with an error") << true << 0 << QString();
    // The opener's own failure is told, not taken for success.
    QTest::newRow("nothing opens folders")
        << false << 3 << QStringLiteral("Не удалось открыть папку: в системе нет программы, которая открывает папки");
    // "%1" stands for a part the test does not know; only the text around it is compared.
    QTest::newRow("the opener fails") << true << 4 << QStringLiteral("Не удалось открыть папку: %1 завершилась с кодом 4");
}

void TestViewText::revealFallsBackToTheFolder()
{
    QFETCH(bool, present);
    QFETCH(int, openerStatus);
    QFETCH(QString, failure);
    FakeFileManager manager;
    // A failing manager records no call, so the empty check below proves the bus was not treated
    // as success.
    manager.failing = true;
    if (present)
        QVERIFY(manager.publish());
    StandInOpener opener(openerStatus);

    QStringList reasons;
    Desktop::revealFile(QUrl::fromLocalFile(QStringLiteral("/tmp/out/Film.mp4")),
                        [&reasons](const QString &why) { reasons << why; });
    // The opener gets the file's parent folder, /tmp/out, not the file itself.
    QTRY_COMPARE(opener.urls().size(), 1);
    QCOMPARE(opener.urls()[0], QUrl::fromLocalFile(QStringLiteral("/tmp/out")));
    QVERIFY(manager.calls.isEmpty());
    if (failure.isEmpty()) {
        // With a zero exit no reason should appear; the wait lets a late report show up before the
        // check.
        QTest::qWait(300);
        QVERIFY(reasons.isEmpty());
    } else {
        QTRY_COMPARE(reasons.size(), 1);
        // section before "%1" gives the prefix and section(-1) the suffix; a text without "%1"
        // yields itself for both, so the two checks then amount to equality.
        QVERIFY2(reasons[0].startsWith(failure.section(QLatin1String("%1"), 0, 0)), qPrintable(reasons[0]));
        QVERIFY2(reasons[0].endsWith(failure.section(QLatin1String("%1"), -1)), qPrintable(reasons[0]));
    }

    if (present)
        manager.withdraw();
}

void TestViewText::revealWithoutAnyOpener()
{
    // The manager is never published, so nothing answers on the bus and the opener is the only
    // path left.
    FakeFileManager manager;
    manager.failing = true;
    Desktop::setFolderOpener(QStringLiteral("/nonexistent/opener"));
    QStringList reasons;
    Desktop::revealFile(QUrl::fromLocalFile(QStringLiteral("/tmp/out/Film.mp4")),
                        [&reasons](const QString &why) { reasons << why; });
    QTRY_COMPARE(reasons.size(), 1);
    // The missing opener program is reported by its path as one reason.
    QCOMPARE(reasons[0], QStringLiteral("Не удалось открыть папку: нет программы /nonexistent/opener"));
    // Resets the opener by hand, since no StandInOpener is here to do it.
    Desktop::setFolderOpener({});
}

void TestViewText::revealIgnoresNonLocalUrls()
{
    FakeFileManager manager;
    QVERIFY(manager.publish());
    StandInOpener opener;

    // A remote URL and an empty URL must reach neither the file manager nor the opener.
    Desktop::revealFile(QUrl(QStringLiteral("https://example.org/Film.mp4")));
    Desktop::revealFile(QUrl());
    QTest::qWait(300);
    QVERIFY(manager.calls.isEmpty());
    QVERIFY(opener.urls().isEmpty());

    manager.withdraw();
}

void TestViewText::revealOfAJobWithoutOutputDoesNothing()
{
    FakeFileManager manager;
    QVERIFY(manager.publish());
    StandInOpener opener;

    // The job is Done but has no output URL yet, so reveal has nothing to show; a null job is also
    // tried.
    Job job(QByteArray("/tmp/Film.mkv"));
    JobTesting::setState(job, State::Done);
    ViewTextSingleton view;
    view.reveal(&job);
    view.reveal(nullptr);
    QTest::qWait(300);
    QVERIFY(manager.calls.isEmpty());
    QVERIFY(opener.urls().isEmpty());

    // An output that is gone is said so, in Russian, and nothing is asked of the file manager.
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("Film.mp4"));
    // The spy is attached before the reveal, so it catches an emission made during the call.
    QSignalSpy failed(&view, &ViewTextSingleton::revealFailed);
    JobTesting::setOutputURL(job, QUrl::fromLocalFile(output));
    view.reveal(&job);
    // Checked without waiting: a missing output is expected to fail synchronously, inside reveal.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Файла «Film.mp4» больше нет"));
    // A short wait confirms that the failure did not also send a request to the file manager.
    QTest::qWait(100);
    QVERIFY(manager.calls.isEmpty());

    // The same job once its output is there is shown.
    QFile file(output);
    // Creating the file makes the same output URL exist, so this reveal should go through.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    view.reveal(&job);
    QTRY_COMPARE(manager.calls.size(), 1);
    // Still one failure signal: the successful reveal emits no new one.
    QCOMPARE(failed.size(), 1);

    manager.withdraw();
}

QTEST_MAIN(TestViewText)
#include "tst_viewtext.moc"
