// The batch mode as its users run it: the program itself, started with no display and no session
// bus, converting clips this suite makes with the real ffmpeg; what it prints, its exit status,
// a stop by a signal and what the next start sweeps.

#include "batchreport.h"
#include "commandline.h"
#include "enginetesting.h"
#include "preset.h"
#include "temporaryoutput.h"
#include "volumes.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace EngineTesting;

using Sources = QList<QPair<QString, QString>>; // name in the work folder → the suite's clip

namespace {

// What one start of the program gave.
struct Outcome
{
    int status = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
    QList<QJsonObject> events; // standard output read as JSON lines (when it is that)
};

QProcessEnvironment batchEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Nothing to show a window on and no session bus: the batch must need neither.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

void start(QProcess &process, const QStringList &arguments, const QString &folder)
{
    process.setProcessEnvironment(batchEnvironment());
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(TARNEL_BINARY), arguments);
}

QList<QJsonObject> jsonLines(const QByteArray &out, bool *allJson = nullptr)
{
    QList<QJsonObject> events;
    bool all = true;
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        all = all && error.error == QJsonParseError::NoError && document.isObject();
        events.append(document.object());
    }
    if (allJson)
        *allJson = all;
    return events;
}

Outcome finish(QProcess &process)
{
    Outcome outcome;
    // Bound only against a hang: a loaded machine converts slowly.
    if (!process.waitForFinished(toolBoundMs)) {
        process.kill();
        process.waitForFinished();
    }
    outcome.crashed = process.exitStatus() != QProcess::NormalExit;
    outcome.status = process.exitCode();
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    outcome.events = jsonLines(outcome.out);
    return outcome;
}

Outcome runTarnel(const QStringList &arguments, const QString &folder)
{
    QProcess process;
    start(process, arguments, folder);
    return finish(process);
}

// Every file below `folder`, relative to it, hidden ones too; the folder record of outputs a
// volume without attributes keeps is left out (it is the engine's, and depends on the volume).
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isDir() && !it.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (it.fileName() == QLatin1String(".tarnel-outputs"))
            continue;
        files << QDir(folder).relativeFilePath(path);
    }
    files.sort();
    return files;
}

QString summaryLine(const QByteArray &out)
{
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith("Готово: ") && line.contains(", ошибок: "))
            return QString::fromUtf8(line);
    return {};
}

} // namespace

class TestBatchMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void converts_data();
    void converts();
    void failingSourceAmongGood_data();
    void failingSourceAmongGood();
    void jsonEvents();
    void usageError_data();
    void usageError();
    void listPresets();
    void parsed_data();
    void parsed();
    void interrupted_data();
    void interrupted();
    void terminalLines();
    void jobsSideBySide();
    void notAllFit_data();
    void notAllFit();

private:
    QString media(const QString &name) const { return m_media.filePath(name); }
    // Copies the suite's clips into the test's own folder: `copies` maps the name there to the clip.
    bool place(const Sources &copies);
    QString work(const QString &name = {}) const
    {
        return name.isEmpty() ? m_work->path() : m_work->filePath(name);
    }

    QTemporaryDir m_media;
    std::unique_ptr<QTemporaryDir> m_work;
};

void TestBatchMode::initTestCase()
{
    QVERIFY(m_media.isValid());
    QVERIFY(makeVideo(media("short.mkv"), 1));
    // Long enough that a stop always finds it converting.
    QVERIFY(makeVideo(media("long.mkv"), 120));
    QVERIFY(makeVideo(media("mid.mkv"), 4));
    QVERIFY(writeFile(media("broken.mkv"), QByteArray("not a video at all\n").repeated(100)));
}

void TestBatchMode::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
}

bool TestBatchMode::place(const Sources &copies)
{
    for (const auto &[name, clip] : copies) {
        const QString target = work(name);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(media(clip), target))
            return false;
    }
    return true;
}

// Files, folders and file:// URLs, as the window takes them; outputs beside each source or in the
// named folder; the folder's own outputs from an earlier batch are not converted again.
void TestBatchMode::converts_data()
{
    QTest::addColumn<Sources>("sources");
    QTest::addColumn<QStringList>("arguments"); // "@" stands for the work folder
    QTest::addColumn<QStringList>("outputs");   // relative to the work folder
    QTest::addColumn<bool>("video");
    QTest::addColumn<int>("runs"); // the same command started this many times

    QTest::newRow("files, beside each source, jobs as the machine holds")
        << Sources{{"src/a.mkv", "short.mkv"}, {"src/b c.mkv", "short.mkv"}}
        << QStringList{"--batch", "--jobs", "auto", "src/a.mkv", "@/src/b c.mkv"}
        << QStringList{"src/Tarnel Converted/a.mp4", "src/Tarnel Converted/b c.mp4"} << true << 1;
    QTest::newRow("a folder twice: its outputs are not sources")
        << Sources{{"src/a.mkv", "short.mkv"}, {"src/sub/b.mkv", "short.mkv"}}
        << QStringList{"--batch", "--preset", "mp4_720", "src"}
        << QStringList{"src/Tarnel Converted/a.mp4", "src/sub/Tarnel Converted/b.mp4"} << true << 2;
    QTest::newRow("a file URL into --output, sound only")
        << Sources{{"src/a.mkv", "short.mkv"}}
        << QStringList{"--batch", "--preset=m4a", "--track", "eng", "--output", "out", "file://@/src/a.mkv"}
        << QStringList{"out/a.m4a"} << false << 1;
}

void TestBatchMode::converts()
{
    QFETCH(Sources, sources);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, outputs);
    QFETCH(bool, video);
    QFETCH(int, runs);

    QVERIFY(place(sources));
    QVERIFY(QDir().mkpath(work("out")));
    for (QString &argument : arguments)
        argument.replace(QLatin1Char('@'), work());
    for (int run = 0; run < runs; ++run) {
        const Outcome outcome = runTarnel(arguments, work());
        QVERIFY2(!outcome.crashed && outcome.status == 0, outcome.out + outcome.err);
        QCOMPARE(outcome.err, QByteArray());
        // As many jobs as sources, on the second run too.
        QCOMPARE(summaryLine(outcome.out), QStringLiteral("Готово: %1 из %1, ошибок: 0").arg(sources.size()));
    }

    QStringList expected = outputs;
    for (const auto &source : std::as_const(sources))
        expected << source.first;
    expected.sort();
    QCOMPARE(filesBelow(work()), expected);
    for (const QString &output : std::as_const(outputs)) {
        const QJsonObject description = probe(work(output));
        QVERIFY2(std::abs(duration(description) - 1.0) < 0.3, qPrintable(output));
        QCOMPARE(streams(description, "audio").size(), 1);
        QCOMPARE(streams(description, "video").size(), video ? 1 : 0);
    }
}

// One broken source among good ones: the good ones are converted, the status is 1, and the
// summary names the failure with the engine's cause.
void TestBatchMode::failingSourceAmongGood_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("lines") << false;
    QTest::newRow("json") << true;
}

void TestBatchMode::failingSourceAmongGood()
{
    QFETCH(bool, json);
    QVERIFY(place({{"a.mkv", "short.mkv"}, {"broken.mkv", "broken.mkv"}, {"b.mkv", "short.mkv"}}));
    QStringList arguments{"--batch", "--preset", "m4a", "--output", "."};
    if (json)
        arguments << "--json";
    const Outcome outcome = runTarnel(arguments << "a.mkv"
                                                << "broken.mkv"
                                                << "b.mkv",
                                      work());
    QVERIFY(!outcome.crashed);
    QCOMPARE(outcome.status, 1);
    QCOMPARE(filesBelow(work()), (QStringList{"a.m4a", "a.mkv", "b.m4a", "b.mkv", "broken.mkv"}));

    QString cause;
    if (json) {
        const QJsonObject summary = outcome.events.last();
        QCOMPARE(summary.value("event").toString(), QStringLiteral("summary"));
        QCOMPARE(summary.value("done").toInt(), 2);
        QCOMPARE(summary.value("failed").toInt(), 1);
        QCOMPARE(summary.value("total").toInt(), 3);
        QCOMPARE(summary.value("status").toInt(), 1);
        for (const QJsonObject &event : outcome.events)
            if (event.value("event") == QStringLiteral("failed")) {
                QCOMPARE(event.value("source").toString(), work("broken.mkv"));
                cause = event.value("cause").toString();
            }
    } else {
        QCOMPARE(summaryLine(outcome.out), QStringLiteral("Готово: 2 из 3, ошибок: 1"));
        const QString text = QString::fromUtf8(outcome.out);
        const QString marker = QStringLiteral("\n  ") + work("broken.mkv") + QStringLiteral(" — ");
        const qsizetype at = text.indexOf(marker);
        QVERIFY2(at >= 0, qPrintable(text));
        cause = text.mid(at + marker.size()).section(QLatin1Char('\n'), 0, 0);
        // The failure's own line came as it happened, with the same cause.
        QVERIFY(
            text.contains(QStringLiteral("Ошибка: ") + work("broken.mkv") + QStringLiteral(" — ") + cause));
    }
    QVERIFY2(cause.size() > 5, qPrintable(cause));
}

// For scripts: every line of standard output is one JSON object; each source starts, progresses
// and ends once, in order; a done job names its output and its size as it stands on disk.
void TestBatchMode::jsonEvents()
{
    QVERIFY(
        place({{"src/a.mkv", "short.mkv"}, {"src/b.mkv", "short.mkv"}, {"src/broken.mkv", "broken.mkv"}}));
    const Outcome outcome = runTarnel({"--batch", "--json", "--preset", "mp3", "src"}, work());
    QVERIFY(!outcome.crashed);
    QCOMPARE(outcome.status, 1);
    bool allJson = false;
    jsonLines(outcome.out, &allJson);
    QVERIFY2(allJson, outcome.out);

    QHash<QString, QStringList> bySource; // source → its events in order
    for (const QJsonObject &event : outcome.events) {
        const QString kind = event.value("event").toString();
        QVERIFY2(QStringList({"start", "progress", "done", "failed", "cancelled", "summary"}).contains(kind),
                 qPrintable(kind));
        if (kind == QLatin1String("summary"))
            continue;
        const QString source = event.value("source").toString();
        bySource[source] << kind;
        if (kind == QLatin1String("progress")) {
            const int percent = event.value("percent").toInt(-1);
            QVERIFY(percent >= 0 && percent <= 100);
        }
        if (kind == QLatin1String("done")) {
            const QString output = event.value("output").toString();
            QCOMPARE(QFileInfo(output).path(), work("src/Tarnel Converted"));
            QCOMPARE(qint64(event.value("size").toDouble()), QFileInfo(output).size());
            QCOMPARE(streams(probe(output), "audio").size(), 1);
        }
        if (kind == QLatin1String("failed"))
            QVERIFY(!event.value("cause").toString().isEmpty());
    }
    QCOMPARE(outcome.events.last().value("event").toString(), QStringLiteral("summary"));
    QCOMPARE(outcome.events.last().value("done").toInt(), 2);
    QCOMPARE(bySource.size(), 3);
    for (auto it = bySource.cbegin(); it != bySource.cend(); ++it) {
        const QStringList &kinds = it.value();
        const bool broken = it.key().endsWith(QLatin1String("broken.mkv"));
        // A source that cannot be read may fail before its ffmpeg starts.
        if (!broken || kinds.first() == QLatin1String("start"))
            QCOMPARE(kinds.first(), QStringLiteral("start"));
        QCOMPARE(kinds.last(), broken ? QStringLiteral("failed") : QStringLiteral("done"));
        QCOMPARE(kinds.count("start") + kinds.count("done") + kinds.count("failed"),
                 qsizetype(broken && kinds.first() != QLatin1String("start") ? 1 : 2));
        for (qsizetype i = 1; i + 1 < kinds.size(); ++i)
            QCOMPARE(kinds.at(i), QStringLiteral("progress"));
    }
}

// A mistake on the command line: status 2, one line on standard error, nothing written.
void TestBatchMode::usageError_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");

    QTest::newRow("unknown preset") << QStringList{"--batch", "--preset", "nope", "a.mkv"}
                                    << QStringLiteral("нет пресета «nope»");
    QTest::newRow("unknown track") << QStringList{"--batch", "--track", "fr", "a.mkv"}
                                   << QStringLiteral("дорожка «fr» не из first, rus, eng");
    QTest::newRow("no jobs") << QStringList{"--batch", "--jobs", "0", "a.mkv"}
                             << QStringLiteral("«--jobs» ждёт число");
    QTest::newRow("jobs in words") << QStringList{"--batch", "--jobs=many", "a.mkv"}
                                   << QStringLiteral("«--jobs» ждёт число");
    QTest::newRow("nothing named") << QStringList{"--batch", "--preset", "mp3"}
                                   << QStringLiteral("не названо ни одного файла или папки");
    QTest::newRow("a batch option without --batch")
        << QStringList{"--preset", "mp3", "a.mkv"}
        << QStringLiteral("«--preset» действует только вместе с --batch");
    QTest::newRow("a value missing") << QStringList{"--batch", "a.mkv", "--output"}
                                     << QStringLiteral("у параметра «--output» нет значения");
    QTest::newRow("no such output folder")
        << QStringList{"--batch", "--output", "nowhere", "a.mkv"} << QStringLiteral("папки «nowhere» нет");
    QTest::newRow("output is a file")
        << QStringList{"--batch", "--output", "a.mkv", "a.mkv"} << QStringLiteral("«a.mkv» — не папка");
    QTest::newRow("unknown option") << QStringList{"--batch", "--frobnicate", "a.mkv"}
                                    << QStringLiteral("неизвестный параметр «--frobnicate»");
}

void TestBatchMode::usageError()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    QVERIFY(place({{"a.mkv", "short.mkv"}}));
    const Outcome outcome = runTarnel(arguments, work());
    QVERIFY(!outcome.crashed);
    QCOMPARE(outcome.status, 2);
    QCOMPARE(outcome.out, QByteArray());
    const QString err = QString::fromUtf8(outcome.err);
    QVERIFY2(err.startsWith(QStringLiteral("tarnel: ")) && err.contains(says), qPrintable(err));
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
    QCOMPARE(filesBelow(work()), QStringList{"a.mkv"});
}

// The catalogue, one preset a line: its id (what --preset takes), name and technical line.
void TestBatchMode::listPresets()
{
    const Outcome outcome = runTarnel({"--list-presets"}, work());
    QCOMPARE(outcome.status, 0);
    const QStringList lines = QString::fromUtf8(outcome.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), Presets::all().size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Preset &preset = Presets::all().at(i);
        QCOMPARE(lines.at(i),
                 preset.id + QLatin1Char('\t') + preset.name + QLatin1Char('\t') + preset.subtitle);
    }
}

// What the options become (the defaults are those of a fresh window).
void TestBatchMode::parsed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<int>("track");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QList<QByteArray>>("items");

    QTest::newRow("defaults") << QStringList{"--batch", "a.mkv"} << Presets::defaultPreset().id
                              << int(TrackChoice::First) << QByteArray() << 1 << false
                              << QList<QByteArray>{"a.mkv"};
    QTest::newRow("everything") << QStringList{"x",           "--batch",  "--preset", "mp3",
                                               "--track=rus", "--output", "/o p",     "--jobs",
                                               "3",           "--json",   "--",       "--y"}
                                << QStringLiteral("mp3") << int(TrackChoice::Russian) << QByteArray("/o p")
                                << 3 << true << QList<QByteArray>{"x", "--y"};
    QTest::newRow("auto jobs, last value holds")
        << QStringList{"--batch", "--track", "rus", "--track", "eng", "--jobs", "auto", "d"}
        << Presets::defaultPreset().id << int(TrackChoice::English) << QByteArray() << 0 << false
        << QList<QByteArray>{"d"};
}

void TestBatchMode::parsed()
{
    QFETCH(QStringList, arguments);
    QList<QByteArray> given;
    for (const QString &argument : std::as_const(arguments))
        given << argument.toUtf8();
    const CommandLine::Parsed parsed = CommandLine::parse(given);
    QCOMPARE(int(parsed.action), int(CommandLine::Action::Batch));
    QTEST(parsed.batch.presetId, "preset");
    QTEST(int(parsed.batch.track), "track");
    QTEST(parsed.batch.outputPath, "output");
    QTEST(parsed.batch.jobs, "jobs");
    QTEST(parsed.batch.json, "json");
    QTEST(parsed.items, "items");
}

// Ctrl+C (or the session's end) during a job stops as «Остановить» does: the job is cancelled, its
// hidden file removed, the sources untouched, status 130. A second Ctrl+C within 2 s ends at once;
// what that leaves beside the output is swept by the next start that writes there.
void TestBatchMode::interrupted_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("times");
    QTest::newRow("Ctrl+C") << int(SIGINT) << 1;
    QTest::newRow("the session ends") << int(SIGTERM) << 1;
    QTest::newRow("Ctrl+C twice") << int(SIGINT) << 2;
}

void TestBatchMode::interrupted()
{
    QFETCH(int, signal);
    QFETCH(int, times);
    QVERIFY(place({{"src/long.mkv", "long.mkv"}, {"src/short.mkv", "short.mkv"}}));
    QVERIFY(QDir().mkpath(work("out")));
    const qint64 sourceSize = QFileInfo(work("src/long.mkv")).size();

    // Signalled once ffmpeg is writing (its first progress); a second signal once the first has
    // been taken (the batch says it is stopping): two sent at once would be one. When the stop was
    // over before the second came, there was nothing left to end at once: tried again.
    const auto interrupt = [&]() {
        QProcess process;
        start(process, {"--batch", "--json", "--output", "out", "src/long.mkv"}, work());
        process.waitForStarted(toolBoundMs);
        QByteArray seen;
        QElapsedTimer clock;
        clock.start();
        const auto waitFor = [&](const QByteArray &event) {
            while (!seen.contains("\"event\":\"" + event + "\"") && clock.elapsed() < toolBoundMs &&
                   process.state() == QProcess::Running) {
                process.waitForReadyRead(10);
                seen += process.readAllStandardOutput();
            }
            return seen.contains("\"event\":\"" + event + "\"");
        };
        if (waitFor("progress")) {
            ::kill(pid_t(process.processId()), signal);
            if (times == 2 && waitFor("stopping"))
                ::kill(pid_t(process.processId()), signal);
        }
        Outcome outcome = finish(process);
        outcome.out.prepend(seen);
        outcome.events = jsonLines(outcome.out);
        return outcome;
    };
    Outcome outcome = interrupt();
    for (int attempt = 1; times == 2 && attempt < 3 && outcome.out.contains("\"event\":\"summary\"");
         ++attempt) {
        qWarning("the stop was over before the second signal came; again");
        QVERIFY(QDir(work("out")).removeRecursively() && QDir().mkpath(work("out")));
        outcome = interrupt();
    }
    QVERIFY2(outcome.out.contains("\"event\":\"progress\""), outcome.out + outcome.err);
    QVERIFY(!outcome.crashed);
    QVERIFY2(outcome.status == 130, outcome.out + outcome.err);
    QCOMPARE(QFileInfo(work("src/long.mkv")).size(), sourceSize);

    if (times == 1) {
        const QJsonObject summary = outcome.events.last();
        QCOMPARE(summary.value("event").toString(), QStringLiteral("summary"));
        QCOMPARE(summary.value("interrupted").toBool(), true);
        QCOMPARE(summary.value("cancelled").toInt(), 1);
        QCOMPARE(summary.value("status").toInt(), 130);
        QCOMPARE(filesBelow(work()), (QStringList{"src/long.mkv", "src/short.mkv"}));
        return;
    }
    // Ended at once: the run's private folder is still there…
    const QStringList left = filesBelow(work("out"));
    QVERIFY2(!left.isEmpty(), "a second Ctrl+C left nothing behind to sweep");
    for (const QString &name : left)
        QVERIFY2(name.startsWith(QLatin1String(".tarnel-")), qPrintable(name));
    // …until the next start writes there, once it is old enough to be nobody's.
    QTest::qWait(int(TemporaryOutput::leftoverAgeSeconds * 1000) + 1500);
    const Outcome next = runTarnel({"--batch", "--output", "out", "src/short.mkv"}, work());
    QCOMPARE(next.status, 0);
    QCOMPARE(filesBelow(work()), (QStringList{"out/short.mp4", "src/long.mkv", "src/short.mkv"}));
}

// On a terminal: a live line per running job (name, bar, percent) redrawn in place, then the
// summary. Run under script(1), which gives the program a terminal of its own.
void TestBatchMode::terminalLines()
{
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("script(1) is not installed");
    QVERIFY(place({{"a.mkv", "long.mkv"}}));
    QProcess process;
    process.setProcessEnvironment(batchEnvironment());
    process.setWorkingDirectory(work());
    process.setStandardInputFile(QProcess::nullDevice());
    const QString command =
        QStringLiteral("'%1' --batch --preset mp3 a.mkv").arg(QStringLiteral(TARNEL_BINARY));
    process.start(QStringLiteral("script"), {"-qefc", command, "/dev/null"});
    const Outcome outcome = finish(process);
    QCOMPARE(outcome.status, 0);
    const QString text = QString::fromUtf8(outcome.out);
    // A live line: the name, a bar of full and empty cells, a percent.
    static const QRegularExpression live(QStringLiteral("a\\.mkv  \\[[█░]{10,30}\\] +\\d+%"));
    QVERIFY2(live.match(text).hasMatch(), qPrintable(text));
    // Redrawn in place: the cursor goes back up over the live lines.
    QVERIFY(text.contains(QStringLiteral("\x1b[1A")));
    QVERIFY(text.contains(QStringLiteral("Готово: 1 из 1, ошибок: 0")));
    QVERIFY(text.contains(QStringLiteral("Готово: ") + work("a.mkv") + QStringLiteral(" → ")));
}

// Three jobs side by side on one folder: they do run together, every output is whole, and the
// names are those one at a time gives, clashing names included (clip.mkv and clip.mov both
// want clip.mp4).
void TestBatchMode::jobsSideBySide()
{
    Sources sources;
    for (const char *name : {"clip.mkv", "clip.mov", "b.mkv", "c.mkv", "d.mkv", "e.mkv"})
        sources.append({QStringLiteral("src/") + QLatin1String(name), QStringLiteral("mid.mkv")});
    QVERIFY(place(sources));
    QVERIFY(QDir().mkpath(work("one")));
    QVERIFY(QDir().mkpath(work("three")));

    const Outcome one = runTarnel({"--batch", "--json", "--jobs", "1", "--output", "one", "src"}, work());
    QVERIFY2(one.status == 0, one.out + one.err);
    const Outcome three = runTarnel({"--batch", "--json", "--jobs", "3", "--output", "three", "src"}, work());
    QVERIFY2(three.status == 0, three.out + three.err);

    const QStringList names = filesBelow(work("one"));
    QCOMPARE(names.size(), sources.size());
    QCOMPARE(filesBelow(work("three")), names);
    // Each source to the same name both ways.
    const auto outputsOf = [](const Outcome &outcome) {
        QHash<QString, QString> outputs;
        for (const QJsonObject &event : outcome.events)
            if (event.value("event") == QStringLiteral("done"))
                outputs.insert(event.value("source").toString(),
                               QFileInfo(event.value("output").toString()).fileName());
        return outputs;
    };
    QCOMPARE(outputsOf(three), outputsOf(one));
    for (const QString &name : names) {
        const QJsonObject description = probe(work("three/" + name));
        QVERIFY2(std::abs(duration(description) - 4.0) < 0.3, qPrintable(name));
        QCOMPARE(streams(description, "video").size(), 1);
        QCOMPARE(streams(description, "audio").size(), 1);
    }
    // Side by side: three jobs started before any ended.
    int running = 0;
    int most = 0;
    for (const QJsonObject &event : three.events) {
        const QString kind = event.value("event").toString();
        running += kind == QLatin1String("start") ? 1 : (kind == QLatin1String("done") ? -1 : 0);
        most = std::max(most, running);
    }
    QVERIFY2(most >= 3, qPrintable(QString::number(most)));
}

// The window would ask whether to convert the jobs that fit; nobody is there to answer, so the
// batch converts those that fit, in order, says so, and ends with 1 (or converts nothing when none
// fits). Two 120 s sources to MP3 at 320 kbit/s may need 4.8 MB each.
void TestBatchMode::notAllFit_data()
{
    QTest::addColumn<qint64>("volumeBytes");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("jobs");
    QTest::newRow("one of two fits") << qint64(7) * 1024 * 1024 << QStringList{"one.mp3"}
                                     << QStringLiteral("tarnel: Поместятся 1 из 2 файлов: нужно до ")
                                     << QStringLiteral("1");
    // A free place beside the first job does not let the one that does not fit start.
    QTest::newRow("one of two fits, three jobs side by side")
        << qint64(7) * 1024 * 1024 << QStringList{"one.mp3"}
        << QStringLiteral("tarnel: Поместятся 1 из 2 файлов: нужно до ") << QStringLiteral("3");
    QTest::newRow("none fits") << qint64(2) * 1024 * 1024 << QStringList{}
                               << QStringLiteral("tarnel: Поместятся 0 из 2 файлов: нужно до ")
                               << QStringLiteral("1");
}

void TestBatchMode::notAllFit()
{
    QFETCH(qint64, volumeBytes);
    QFETCH(QStringList, outputs);
    QFETCH(QString, warning);
    QFETCH(QString, jobs);
    TestVolumes::TmpfsVolume volume(volumeBytes);
    if (!volume.mounted())
        QSKIP(qPrintable(volume.why()));
    QVERIFY(place({{"one.mkv", "long.mkv"}, {"two.mkv", "long.mkv"}}));
    const Outcome outcome =
        runTarnel({"--batch", "--preset", "mp3", "--jobs", jobs, "--output", volume.path(), "one.mkv", "two.mkv"},
                  work());
    QVERIFY(!outcome.crashed);
    QCOMPARE(outcome.status, 1);
    const QString err = QString::fromUtf8(outcome.err);
    QVERIFY2(err.startsWith(warning), qPrintable(err));
    QVERIFY2(err.contains(outputs.isEmpty()
                              ? QStringLiteral("ни один файл не помещается, конвертация не начата")
                              : QStringLiteral("конвертируются те, что помещаются")),
             qPrintable(err));
    QCOMPARE(summaryLine(outcome.out), QStringLiteral("Готово: %1 из 2, ошибок: 0, не начато: %2")
                                           .arg(outputs.size())
                                           .arg(2 - outputs.size()));
    QCOMPARE(filesBelow(volume.path()), outputs);
    for (const QString &output : std::as_const(outputs))
        QVERIFY(std::abs(duration(probe(volume.filePath(output))) - 120) < 1);
}

QTEST_GUILESS_MAIN(TestBatchMode)
#include "tst_batchmode.moc"
