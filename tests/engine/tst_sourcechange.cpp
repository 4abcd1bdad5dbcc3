// A source that changes while ffmpeg reads it (a download or copy still in progress, a file
// overwritten meanwhile) gives no output: the job fails and says why. What ffmpeg read is judged
// by the file it opened: a source moved, renamed or removed meanwhile (the same content) converts.
#include "conversionrun.h"
#include "enginetesting.h"

#include <QtTest>

using namespace EngineTesting;

namespace {
// The machine may be busy with other suites.
constexpr int slowMachineMs = 60000;
} // namespace

class TestSourceChange : public QObject
{
    Q_OBJECT

private slots:
    void duringTheConversion_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("changes");
        QTest::newRow("grows") << QByteArray("printf more >> \"$src\"; put x") << true;
        QTest::newRow("new modification time, same size")
            << QByteArray("touch -d '2001-01-01 00:00:00' \"$src\"; put x") << true;
        QTest::newRow("replaced by a copy of itself")
            << QByteArray("cp \"$src\" \"$src.new\"; mv \"$src.new\" \"$src\"; put x") << false;
        QTest::newRow("renamed") << QByteArray("mv \"$src\" \"$src.moved\"; put x") << false;
        QTest::newRow("written in place, same size")
            << QByteArray("printf 'THE' | dd of=\"$src\" conv=notrunc status=none; put x") << true;
        QTest::newRow("shrinks and ffmpeg fails")
            << QByteArray(": > \"$src\"; echo 'Error while decoding stream #0:0' >&2; exit 1") << true;
        QTest::newRow("removed") << QByteArray("rm \"$src\"; put x") << false;
        QTest::newRow("read only") << QByteArray("cat \"$src\" > /dev/null; put x") << false;
    }
    void duringTheConversion()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, changes);
        ToolFolder tools;
        tools.setScript(script);
        QTemporaryDir dir;
        const QString source = dir.filePath("Film.mkv");
        QVERIFY(writeFile(source, "the film as it is now"));
        ConversionQueue queue;
        queue.list()->add({url(source)});
        QVERIFY(runBatch(queue, slowMachineMs));
        const Job *job = queue.list()->jobList().at(0).get();
        if (!changes) {
            QCOMPARE(job->state(), Job::State::Done);
            QCOMPARE(entries(dir.filePath("Tarnel Converted")), QStringList{"Film.mp4"});
            return;
        }
        QCOMPARE(job->state(), Job::State::Failed);
        QCOMPARE(job->message(), ConversionRun::sourceChangedText("Film.mkv"));
        QCOMPARE(job->message(), QStringLiteral("файл изменился во время конвертации: Film.mkv"));
        QCOMPARE(queue.runner()->log(), QStringList{"✗ Film.mkv: " + job->message()});
        // Nothing is kept: neither the output nor ffmpeg's hidden file.
        QCOMPARE(entries(dir.filePath("Tarnel Converted")), QStringList());
    }

    // With the real ffmpeg: a source overwritten while it is being converted.
    void overwrittenWhileRealFfmpegReads()
    {
        ToolFolder tools;
        tools.useRealFfmpeg();
        QTemporaryDir dir;
        const QString source = dir.filePath("Film.mp4");
        QVERIFY(makeVideo(source, 6, 160, 120));
        ConversionQueue queue;
        queue.settings()->setPresetId("compact");
        queue.list()->add({url(source)});
        QVERIFY(waitForProbes(queue));
        queue.runner()->start();
        const Job *job = queue.list()->jobList().at(0).get();
        // Running is set just before ffmpeg starts, on the same turn of the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(job->state() != Job::State::Waiting, slowMachineMs);
        QCOMPARE(job->state(), Job::State::Running);
        // Another program appends to it meanwhile.
        QFile file(source);
        QVERIFY(file.open(QIODevice::Append));
        file.write(QByteArray(4096, 'x'));
        file.close();
        QTRY_VERIFY_WITH_TIMEOUT(!queue.runner()->isRunning(), 3 * slowMachineMs);
        QCOMPARE(job->state(), Job::State::Failed);
        QCOMPARE(job->message(), ConversionRun::sourceChangedText("Film.mp4"));
        QCOMPARE(entries(dir.filePath("Tarnel Converted")), QStringList());
    }
};

QTEST_MAIN(TestSourceChange)
#include "tst_sourcechange.moc"
