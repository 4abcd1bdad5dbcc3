// What the logging categories tell: off by default, and with "tarnel.*.info=true" each run's
// command line, how ffmpeg ended and the verdict (also of a run that fails before ffmpeg), each
// probe's command and result, each output name decided and why. Real ffmpeg and ffprobe.

#include "conversionrun.h"
#include "enginetesting.h"
#include "mediainfo.h"
#include "outputnaming.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace EngineTesting;

namespace {

// Every message of a "tarnel." category, with its category, from whatever thread it comes.
struct Captured
{
    // Guards `lines`, since Qt may call the handler from any thread that logs, such as a run's or
    // a probe's worker; every read and write below holds it.
    QMutex lock;
    // Pairs of category and message in arrival order; `categories` clears them before its first
    // pass.
    QList<QPair<QString, QString>> lines;
};
// One global, because `qInstallMessageHandler` takes a plain function pointer that cannot carry
// state of its own.
Captured captured;

// The message type is ignored; a message with no category counts as "" and is dropped, as is every
// message outside "tarnel.". Nothing is passed on to the previous handler, so other output goes
// unseen while this one is installed.
void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    if (!category.startsWith(QLatin1String("tarnel.")))
        return;
    QMutexLocker locker(&captured.lock);
    captured.lines.append({category, message});
}

// Copies, under the lock, the messages whose category equals `category` exactly, in order; a
// longer name such as "tarnel.runner" would not match "tarnel.run".
QStringList linesOf(const QString &category)
{
    QMutexLocker locker(&captured.lock);
    QStringList lines;
    for (const auto &[c, line] : std::as_const(captured.lines))
        if (c == category)
            lines.append(line);
    return lines;
}

// Counts every captured "tarnel." line, whatever its category; used to show that nothing is logged
// when no rule is set.
int allLines()
{
    QMutexLocker locker(&captured.lock);
    return int(captured.lines.size());
}

} // namespace

// Each row runs one action twice: with no filter rules, where no "tarnel." line may appear, and
// with info turned on, where each expected text must appear in some line of the row's category.
class LoggingTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QByteArray m_video;    // picture and sound, 1 s
    QByteArray m_audio;    // sound alone
    QByteArray m_notMedia; // text under a video's name
    // The handler in place before `initTestCase`; `cleanupTestCase` puts it back.
    QtMessageHandler m_previous = nullptr;

    // Returns the file's path inside the temporary folder in the local 8-bit encoding, the form in
    // which the engine's calls below take paths.
    QByteArray path(const char *name) const
    {
        return QFile::encodeName(m_dir.filePath(QString::fromUtf8(name)));
    }

    // Converts `source` into `folder` with the first preset; the verdict's outcome.
    ConversionRun::Outcome convert(const QByteArray &source, const QByteArray &folder)
    {
        OutputNaming naming;
        // Each call gets a fresh `OutputNaming`, so no earlier row's outputs affect the name
        // chosen; the two callbacks are fixed to return true and false.
        ConversionRun run(
            std::make_shared<Job>(source), {Presets::defaultPreset(), TrackChoice::First, folder}, naming,
            [] { return true; }, [] { return false; });
        QSignalSpy finished(&run, &ConversionRun::finished);
        run.start();
        // After 60 s without `finished`, `NotStarted` comes back; it matches neither `Done` nor
        // `Failed`, so the row's comparison fails.
        if (!finished.wait(60000))
            return ConversionRun::Outcome::NotStarted;
        // The run's outcome is the first argument of the first `finished` signal, a
        // `ConversionRun::Result`.
        return finished.at(0).at(0).value<ConversionRun::Result>().outcome;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_video = path("Film.mkv");
        m_audio = path("Song.m4a");
        m_notMedia = path("Broken.mkv");
        QVERIFY(makeVideo(QFile::decodeName(m_video)));
        // One second of a 440 Hz sine encoded as AAC, with no picture; the "run audio" row expects
        // it to fail before ffmpeg is started.
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-c:a", "aac",
                        QFile::decodeName(m_audio)}));
        QVERIFY(writeFile(QFile::decodeName(m_notMedia), "not really media"));
        // Installed only after the media are made, so nothing from setup is captured.
        m_previous = qInstallMessageHandler(capture);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(m_previous);
        // An empty string drops the rules this test set.
        QLoggingCategory::setFilterRules(QString());
    }

    void categories_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("category");
        // Substrings, matched in any order.
        QTest::addColumn<QStringList>("expected"); // each found in one of the category's lines

        QTest::newRow("probe of a video") << "probe video"
                                          << "tarnel.probe"
                                          << QStringList{"ffprobe -v error -show_entries",
                                                         "Film.mkv",
                                                         "ffprobe exited with status 0",
                                                         "duration 1",
                                                         "video h264 160x120",
                                                         "audio tracks [0:"};
        QTest::newRow("probe of a file that is no media")
            << "probe not media"
            << "tarnel.probe"
            << QStringList{"Broken.mkv", "ffprobe exited with status 1", "duration 0 s, video none"};
        QTest::newRow("a run that converts") << "run video"
                                             << "tarnel.run" << QStringList{"run Film.mkv: command line: ",
                                                                            "Film.mkv -map",
                                                                            "-progress pipe:2",
                                                                            "ffmpeg exited with status 0",
                                                                            "run Film.mkv: verdict: done — ",
                                                                            "Film.mp4"};
        QTest::newRow("a run ffmpeg fails")
            << "run not media"
            << "tarnel.run"
            << QStringList{"run Broken.mkv: command line: ", "ffmpeg exited with status 1",
                           "run Broken.mkv: verdict: failed — "};
        QTest::newRow("a run that fails before ffmpeg")
            << "run audio"
            << "tarnel.run" << QStringList{"run Song.m4a: verdict: failed — в файле нет видео"};
        QTest::newRow("a free name") << "name free"
                                     << "tarnel.naming"
                                     << QStringList{"output of ", "Film.mkv: ", "/free/Film.mp4 (free)"};
        QTest::newRow("a name taken by another file")
            << "name taken"
            << "tarnel.naming" << QStringList{"/taken/Film (Tarnel).mp4 (Film.mp4 is another file, kept)"};
        QTest::newRow("an earlier output replaced")
            << "name own"
            << "tarnel.naming"
            << QStringList{"/own/Film.mp4 (replaces the earlier output of this source and preset)"};
    }

    void categories()
    {
        QFETCH(QString, action);
        QFETCH(QString, category);
        QFETCH(QStringList, expected);

        const auto act = [&] {
            // Makes the folder, lets `before` prepare it, then asks for the name of the default
            // preset's "mp4" output of `m_video`; the name itself is not checked, only what gets
            // logged.
            const auto decide = [&](const char *folder, const std::function<void(OutputNaming &)> &before) {
                const QByteArray out = path(folder);
                QVERIFY(QDir().mkpath(QFile::decodeName(out)));
                OutputNaming naming;
                before(naming);
                naming.decide(m_video, Presets::defaultPreset().id, QStringLiteral("mp4"), out);
            };
            if (action == "probe video") {
                QCOMPARE(MediaInfo::probe(m_video).width, 160);
            } else if (action == "probe not media") {
                QCOMPARE(MediaInfo::probe(m_notMedia).duration, 0.0);
            } else if (action == "run video") {
                QCOMPARE(convert(m_video, path("runs")), ConversionRun::Outcome::Done);
            } else if (action == "run not media") {
                QCOMPARE(convert(m_notMedia, path("runs")), ConversionRun::Outcome::Failed);
            } else if (action == "run audio") {
                QCOMPARE(convert(m_audio, path("runs")), ConversionRun::Outcome::Failed);
            } else if (action == "name free") {
                decide("free", [](OutputNaming &) {});
            } else if (action == "name taken") {
                decide("taken", [&](OutputNaming &) {
                    // A file that was never recorded as an output, so the expected line has the
                    // name move aside to "Film (Tarnel).mp4" and keep this file.
                    QVERIFY(writeFile(m_dir.filePath("taken/Film.mp4"), "the user's"));
                });
            } else if (action == "name own") {
                decide("own", [&](OutputNaming &naming) {
                    const QByteArray own = path("own/Film.mp4");
                    QVERIFY(writeFile(QFile::decodeName(own), "an earlier output"));
                    // Beginning and successfully ending a write records this file as the source's
                    // output for the preset, so `decide` then replaces it.
                    const bool added = naming.beginWriting(own, m_video, Presets::defaultPreset().id);
                    naming.endWriting(own, true, added);
                });
            }
        };

        // No rule: nothing at all.
        QLoggingCategory::setFilterRules(QString());
        {
            QMutexLocker locker(&captured.lock);
            captured.lines.clear();
        }
        act();
        // A failed `QVERIFY` or `QCOMPARE` inside the lambdas returns only from the lambda; this
        // check stops the test instead of running the second pass.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(allLines(), 0);

        // The rule on: what the category promises.
        QDir(m_dir.filePath(QStringLiteral("taken"))).removeRecursively();
        QDir(m_dir.filePath(QStringLiteral("own"))).removeRecursively();
        // Turns on the info level for every category matching "tarnel.*"; with no rule none of
        // them printed anything.
        QLoggingCategory::setFilterRules(QStringLiteral("tarnel.*.info=true"));
        act();
        // Cleared before reading, so that nothing logged later is counted.
        QLoggingCategory::setFilterRules(QString());
        const QStringList lines = linesOf(category);
        // Each expected text must occur in at least one line; on failure the message lists every
        // line of the category.
        for (const QString &text : expected) {
            const bool found = std::any_of(lines.cbegin(), lines.cend(),
                                           [&](const QString &line) { return line.contains(text); });
            QVERIFY2(found, qPrintable(QStringLiteral("«%1» not among:\n%2").arg(text, lines.join('\n'))));
        }
    }
};

// Runs under a `QCoreApplication`, since nothing here needs a window.
QTEST_GUILESS_MAIN(LoggingTest)

#include "tst_logging.moc"
