// The application's desktop services against stand-in services: notices at the end of a batch the
// window did not watch (and their eject of a stick, against a stand-in udisks2 on a private system
// bus), the sleep inhibitor (portal, else logind on a private system bus), the dock's progress, and
// files named on the command line.

#include "commandline.h"
#include "conversionqueue.h"
#include "desktoparguments.h"
#include "desktopentry.h"
#include "sleepinhibitor.h"
#include "desktopsession.h"
#include "stickeject.h"
#include "outputcommit.h"
#include "volumes.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QWindow>

#include <unistd.h>

#include <fstream>
#include <memory>

Q_DECLARE_METATYPE(CommandLine::Action)

Q_IMPORT_QML_PLUGIN(Tarnel_EnginePlugin)

namespace {

// Generous: the machine may be busy with other work, and ffmpeg starts slowly then.
constexpr int patience = 30000;

bool ffmpeg(const QStringList &arguments)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("/usr/bin/ffmpeg"),
            QStringList{"-y", "-hide_banner", "-loglevel", "error", "-nostdin"} + arguments);
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool makeVideo(const QString &path, int seconds)
{
    const QString d = QString::number(seconds);
    return ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=" + d, "-f", "lavfi", "-i",
                   "sine=frequency=440:duration=" + d, "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
                   "aac", "-shortest", path});
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The stand-in services (standins.py): what they were asked, one JSON object per event.
class StandIns
{
public:
    explicit StandIns(const QStringList &options)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(QStringList{QStringLiteral(TARNEL_SOURCE_DIR "/tests/desktop/standins.py")} +
                               options);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
        m_process.start();
    }
    ~StandIns()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    bool waitReady()
    {
        QDeadlineTimer deadline(10000);
        while (events(QStringLiteral("ready")).isEmpty() && events(QStringLiteral("error")).isEmpty() &&
               m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(20);
        return !events(QStringLiteral("ready")).isEmpty();
    }

    QList<QJsonObject> events(const QString &kind, const QString &by = {}) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &e : m_events)
            if (e.value("event").toString() == kind && (by.isEmpty() || e.value("by").toString() == by))
                found << e;
        return found;
    }

    void send(const QByteArray &line) { m_process.write(line + '\n'); }

private:
    void read()
    {
        while (m_process.canReadLine())
            m_events << QJsonDocument::fromJson(m_process.readLine()).object();
    }

    QProcess m_process;
    QList<QJsonObject> m_events;
};

QStringList actionsOf(const QJsonObject &notice)
{
    QStringList list;
    for (const QJsonValue &a : notice.value("actions").toArray())
        list << a.toString();
    return list;
}

QList<QUrl> urls(const QStringList &paths)
{
    QList<QUrl> result;
    for (const QString &p : paths)
        result << QUrl::fromLocalFile(p);
    return result;
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void applicationIdentity();
    void arguments_data();
    void arguments();
    void commandLineAddsLikeADrop();
    void commandLine_data();
    void commandLine();
    void answeredWithoutWindow_data();
    void answeredWithoutWindow();

    void noticeTexts_data();
    void noticeTexts();
    void unwatchedBatchIsAnnounced();
    void watchedBatchIsNotAnnounced();
    void stoppedBatchIsAnnounced();
    void ejectFromTheNotice_data();
    void ejectFromTheNotice();

    void inhibitedWhileBatchRuns_data();
    void inhibitedWhileBatchRuns();

private:
    QString media(const QString &name) const { return m_dir.filePath(QStringLiteral("media/") + name); }
    // A queue holding `files`; audio-only outputs are made quickly, the car preset's video slowly.
    std::unique_ptr<ConversionQueue> queueWith(const QStringList &files, const QString &preset = "m4a");
    bool runToEnd(ConversionQueue &queue);

    QTemporaryDir m_dir;
    QProcess m_systemBus;
    QString m_systemBusAddress;
};

void TestDesktop::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath("media/folder/sub"));
    QVERIFY(makeVideo(media("short 1.mkv"), 1));
    QVERIFY(makeVideo(media("клип & 2.mkv"), 1));
    QVERIFY(makeVideo(media("long.mkv"), 30));
    QVERIFY(writeFile(media("broken.mkv"), "not a video at all\n"));
    QVERIFY(writeFile(media("notes.txt"), "notes\n"));
    // A Windows-1251 name, as old discs and archives bring them.
    {
        const QByteArray name = QFile::encodeName(media(QString())) + "\xcf\xe8\xf1\xfc\xec\xee.mkv";
        std::ofstream out(name.toStdString());
        QVERIFY(out.good());
    }
    for (const char *name :
         {"folder/b.mkv", "folder/A.MP4", "folder/sub/c.avi", "folder/notes.txt", "folder/.hidden.mkv"})
        QVERIFY(writeFile(media(QString::fromLatin1(name)), "x"));

    // A second private bus stands for the system bus (logind): the session's own bus comes from
    // dbus-run-session.
    // Qt reads DBUS_SYSTEM_BUS_ADDRESS when it first uses D-Bus: no bus is touched before.
    m_systemBus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    QVERIFY(m_systemBus.waitForReadyRead(10000));
    m_systemBusAddress = QString::fromUtf8(m_systemBus.readLine()).trimmed();
    QVERIFY(!m_systemBusAddress.isEmpty());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_systemBusAddress.toUtf8());
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under a private session bus");
}

void TestDesktop::cleanupTestCase()
{
    m_systemBus.terminate();
    m_systemBus.waitForFinished(3000);
}

std::unique_ptr<ConversionQueue> TestDesktop::queueWith(const QStringList &files, const QString &preset)
{
    auto queue = std::make_unique<ConversionQueue>();
    queue->settings()->setPresetId(preset);
    const QString out = m_dir.filePath(QStringLiteral("out-%1").arg(QDateTime::currentMSecsSinceEpoch()));
    queue->settings()->setOutputDirectory(QUrl::fromLocalFile(out));
    QStringList paths;
    for (const QString &f : files)
        paths << media(f);
    queue->list()->add(urls(paths));
    return queue;
}

bool TestDesktop::runToEnd(ConversionQueue &queue)
{
    QSignalSpy ended(queue.runner(), &BatchRunner::batchFinished);
    queue.runner()->start();
    if (!queue.runner()->isRunning())
        return false;
    return ended.wait(2 * patience);
}

// ---- start ----

// The desktop knows the application by its entry's name (also the Wayland application id), and
// the window shows the application's icon.
void TestDesktop::applicationIdentity()
{
    DesktopSession::prepareApplication();
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.tarnel.Tarnel"));
    const QImage icon = QGuiApplication::windowIcon().pixmap(64, 64).toImage();
    QCOMPARE(icon.size(), QSize(64, 64));
    QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);  // the tile's rounded corner
    const QColor tile = icon.pixelColor(10, 40); // the near-black tile
    QCOMPARE(tile.alpha(), 255);
    QVERIFY2(tile.lightness() < 60, qPrintable(tile.name()));
    const QColor mark = icon.pixelColor(33, 33); // the play mark in the progress gradient
    QVERIFY2(mark.blue() > 200 && mark.green() > 150 && mark.red() < 160, qPrintable(mark.name()));
}

void TestDesktop::arguments_data()
{
    QTest::addColumn<QList<QByteArray>>("given");
    QTest::addColumn<QList<QByteArray>>("items"); // names in the media folder
    QTest::addColumn<int>("warnings");

    const QByteArray folder = QFile::encodeName(media(QString()));
    QTest::newRow("absolute path") << QList<QByteArray>{folder + "short 1.mkv"}
                                   << QList<QByteArray>{"short 1.mkv"} << 0;
    QTest::newRow("relative paths, tidied")
        << QList<QByteArray>{"short 1.mkv", "./folder/../notes.txt", "folder/"}
        << QList<QByteArray>{"short 1.mkv", "notes.txt", "folder"} << 0;
    QTest::newRow("file URL, percent-encoded")
        << QList<QByteArray>{QUrl::fromLocalFile(media("клип & 2.mkv")).toEncoded()}
        << QList<QByteArray>{"клип & 2.mkv"} << 0;
    QTest::newRow("file URL naming localhost")
        << QList<QByteArray>{"file://localhost" +
                             QUrl::fromLocalFile(media("long.mkv")).toEncoded(QUrl::RemoveScheme)}
        << QList<QByteArray>{"long.mkv"} << 0;
    // A name that is not valid UTF-8 (Windows-1251 here) keeps its bytes.
    const QByteArray cp1251 = "\xcf\xe8\xf1\xfc\xec\xee.mkv";
    QTest::newRow("name in another encoding")
        << QList<QByteArray>{cp1251, "file://" + (folder + cp1251).toPercentEncoding("/")}
        << QList<QByteArray>{cp1251, cp1251} << 0;
    QTest::newRow("options and other URLs are left out") << QList<QByteArray>{"--fullscreen",
                                                                              "-",
                                                                              "https://example.org/a.mkv",
                                                                              "file://server/share/a.mkv",
                                                                              "file:relative.mkv",
                                                                              "long.mkv"}
                                                         << QList<QByteArray>{"long.mkv"} << 5;
    QTest::newRow("missing file") << QList<QByteArray>{"missing.mkv", folder + "nowhere/x.mp4"}
                                  << QList<QByteArray>{} << 2;
}

void TestDesktop::arguments()
{
    QFETCH(QList<QByteArray>, given);
    QFETCH(QList<QByteArray>, items);
    QFETCH(int, warnings);

    const QByteArray folder = QFile::encodeName(media(QString()));
    const auto result = DesktopArguments::read(given, folder.chopped(1));
    QCOMPARE(result.items.size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QUrl &url = result.items.at(i);
        QVERIFY(url.isLocalFile());
        QCOMPARE(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()),
                 folder + items.at(i));
        // The very URL a drop of the file gives, for a name in UTF-8.
        const QString name = QString::fromUtf8(items.at(i));
        if (name.toUtf8() == items.at(i))
            QCOMPARE(url, QUrl::fromLocalFile(media(name)));
    }
    QCOMPARE(result.warnings.size(), warnings);
    for (const QString &line : result.warnings) {
        QVERIFY2(line.startsWith(QStringLiteral("tarnel: ")), qPrintable(line));
        QVERIFY(!line.contains(QLatin1Char('\n')));
    }
}

// The application's own start: the window's queue gets the named items, each expanded and added
// as a drop of it would be.
void TestDesktop::commandLineAddsLikeADrop()
{
    ConversionQueue theQueue;
    QWindow window;

    // A name after "--" that starts with a dash is a file too; "--" itself is none.
    QVERIFY(writeFile(media("-dash.mkv"), "x"));
    const QString folderUrl = QUrl::fromLocalFile(media("folder")).toString(QUrl::FullyEncoded);
    const CommandLine::Parsed command = CommandLine::parse(
        {QFile::encodeName(media("short 1.mkv")), folderUrl.toUtf8(), QFile::encodeName(media("notes.txt")), "--",
         QFile::encodeName(media("short 1.mkv")), "-dash.mkv"});
    QCOMPARE(command.action, CommandLine::Action::Run);
    const auto read = DesktopArguments::read(command.items, QFile::encodeName(media(QString())).chopped(1));
    QCOMPARE(read.warnings, QStringList());
    DesktopSession session(&theQueue, &window);
    session.open(read.items);

    ConversionQueue *queue = &theQueue;
    QCOMPARE(queue->list()->count(), 0); // added after start-up, as a drop is
    QTRY_COMPARE_WITH_TIMEOUT(queue->list()->count(), 5, patience);
    QStringList names;
    for (const auto &job : queue->list()->jobList())
        names << job->path().mid(media(QString()).size());
    QCOMPARE(names, (QStringList{"short 1.mkv", "folder/A.MP4", "folder/b.mkv", "folder/sub/c.avi", "-dash.mkv"}));
    QVERIFY(QFile::remove(media("-dash.mkv")));
}

void TestDesktop::commandLine_data()
{
    QTest::addColumn<QList<QByteArray>>("given");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QList<QByteArray>>("items");
    QTest::addColumn<QString>("text"); // the Error line, or the start of the printed text

    const QString help = QStringLiteral("Использование: tarnel [ПАРАМЕТР]… [ФАЙЛ | ПАПКА | URL]…\n");
    const QString version = QStringLiteral("tarnel " TARNEL_VERSION "\n");
    using L = QList<QByteArray>;
    QTest::newRow("files only") << L{"a.mkv", "/b c/d"} << CommandLine::Action::Run << L{"a.mkv", "/b c/d"}
                                << QString();
    QTest::newRow("nothing") << L{} << CommandLine::Action::Run << L{} << QString();
    QTest::newRow("--help") << L{"--help"} << CommandLine::Action::Help << L{} << help;
    QTest::newRow("-h among files") << L{"a.mkv", "-h"} << CommandLine::Action::Help << L{"a.mkv"} << help;
    QTest::newRow("--version") << L{"--version"} << CommandLine::Action::Version << L{} << version;
    QTest::newRow("-v") << L{"-v"} << CommandLine::Action::Version << L{} << version;
    QTest::newRow("help before version") << L{"-v", "--help"} << CommandLine::Action::Help << L{} << help;
    QTest::newRow("compacted -hv") << L{"-hv"} << CommandLine::Action::Help << L{} << help;
    QTest::newRow("unknown long option")
        << L{"--fullscreen", "a.mkv"} << CommandLine::Action::Error << L{}
        << QStringLiteral("tarnel: неизвестный параметр «--fullscreen» (справка: tarnel --help)");
    QTest::newRow("unknown short option")
        << L{"a.mkv", "-x"} << CommandLine::Action::Error << L{}
        << QStringLiteral("tarnel: неизвестный параметр «-x» (справка: tarnel --help)");
    QTest::newRow("a value where none is taken")
        << L{"a.mkv", "--help=yes"} << CommandLine::Action::Error << L{}
        << QStringLiteral("tarnel: параметр «--help» не принимает значения (справка: tarnel --help)");
    QTest::newRow("after -- everything is a file")
        << L{"a.mkv", "--", "--help", "-x", "--"} << CommandLine::Action::Run << L{"a.mkv", "--help", "-x", "--"}
        << QString();
    QTest::newRow("a lone dash is an argument") << L{"-"} << CommandLine::Action::Run << L{"-"} << QString();
    // Windows-1251 and broken UTF-8: the bytes stay as they were.
    QTest::newRow("bytes kept") << L{"\xcf\xe8\xf1\xfc\xec\xee.mkv", "\xd0.avi"} << CommandLine::Action::Run
                                << L{"\xcf\xe8\xf1\xfc\xec\xee.mkv", "\xd0.avi"} << QString();
}

void TestDesktop::commandLine()
{
    QFETCH(QList<QByteArray>, given);
    QFETCH(CommandLine::Action, action);
    QFETCH(QList<QByteArray>, items);
    QFETCH(QString, text);

    const CommandLine::Parsed parsed = CommandLine::parse(given);
    QCOMPARE(parsed.action, action);
    if (action == CommandLine::Action::Run || action == CommandLine::Action::Help)
        QCOMPARE(parsed.items, items);
    if (action == CommandLine::Action::Error) {
        QVERIFY2(parsed.text.startsWith(text), qPrintable(parsed.text));
        QVERIFY(!parsed.text.contains(QLatin1Char('\n')));
    } else {
        QVERIFY2(parsed.text.startsWith(text), qPrintable(parsed.text));
    }
    if (action == CommandLine::Action::Help) {
        // What the arguments are and every option, in lines a terminal shows whole.
        for (const char *part : {"ФАЙЛ, ПАПКА", "file:///", "-h, --help", "-v, --version", "--  "})
            QVERIFY2(parsed.text.contains(QString::fromUtf8(part)), part);
    }
    if (action == CommandLine::Action::Version)
        QVERIFY(parsed.text.contains(QStringLiteral("GPL")));
    if (action == CommandLine::Action::Help || action == CommandLine::Action::Version)
        for (const QString &line : parsed.text.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 80, qPrintable(line));
}

// The program itself: help, version and a mistyped option are answered with no display at all
// (no DISPLAY, no WAYLAND_DISPLAY) and, with one, without a window: the program ends at once.
void TestDesktop::answeredWithoutWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString help = QStringLiteral("Использование: tarnel");
    const QString version = QStringLiteral("tarnel " TARNEL_VERSION "\n");
    const QString unknown = QStringLiteral("tarnel: неизвестный параметр «--frobnicate» (справка: tarnel --help)\n");
    for (const bool display : {false, true}) {
        const char *where = display ? "with a display" : "no display";
        QTest::addRow("--help, %s", where) << QStringList{"--help"} << display << 0 << help << QString();
        QTest::addRow("-h and a file, %s", where) << QStringList{"x.mkv", "-h"} << display << 0 << help << QString();
        QTest::addRow("--version, %s", where) << QStringList{"--version"} << display << 0 << version << QString();
        QTest::addRow("unknown option, %s", where)
            << QStringList{"--frobnicate", "x.mkv"} << display << 2 << QString() << unknown;
    }
}

void TestDesktop::answeredWithoutWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcess tarnel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!display) {
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    }
    tarnel.setProcessEnvironment(env);
    tarnel.setStandardInputFile(QProcess::nullDevice());
    tarnel.start(QStringLiteral(TARNEL_BINARY), arguments);
    // A window would keep it running.
    QVERIFY(tarnel.waitForFinished(60000));
    QCOMPARE(tarnel.exitStatus(), QProcess::NormalExit);
    const QString stdOut = QString::fromUtf8(tarnel.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(tarnel.readAllStandardError());
    QVERIFY2(tarnel.exitCode() == status, qPrintable(stdErr));
    if (out.isEmpty())
        QCOMPARE(stdOut, QString());
    else
        QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
    QCOMPARE(stdErr, err);
}

// ---- notices ----

void TestDesktop::noticeTexts_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("cancelled");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("withFile");

    const QString last = QStringLiteral("\nПоследний файл: Film.mp4");
    QTest::newRow("all done") << 3 << 0 << 0 << "Конвертация завершена"
                              << "Готово: 3 из 3" + last << true;
    QTest::newRow("some failed") << 2 << 1 << 0 << "Конвертация завершена с ошибками"
                                 << "Готово: 2 из 3 · Ошибок: 1" + last << true;
    QTest::newRow("stopped") << 1 << 1 << 2 << "Конвертация остановлена"
                             << "Готово: 1 из 4 · Ошибок: 1 · Отменено: 2" + last << true;
    QTest::newRow("all failed") << 0 << 2 << 0 << "Конвертация завершена с ошибками"
                                << "Готово: 0 из 2 · Ошибок: 2" << false;
}

void TestDesktop::noticeTexts()
{
    QFETCH(int, done);
    QFETCH(int, failed);
    QFETCH(int, cancelled);
    QFETCH(QString, summary);
    QFETCH(QString, body);
    QFETCH(bool, withFile);

    BatchOutcome outcome{done + failed + cancelled, done, failed, cancelled, {}};
    if (done > 0)
        outcome.lastOutput = QUrl::fromLocalFile(QStringLiteral("/videos/Tarnel Converted/Film.mp4"));
    const auto notice = DesktopSession::notice(outcome);
    QCOMPARE(notice.summary, summary);
    QCOMPARE(notice.body, body);
    QCOMPARE(notice.file.isValid(), withFile);
    QCOMPARE(notice.failure, failed > 0);
}

void TestDesktop::unwatchedBatchIsAnnounced()
{
    StandIns services({"--notifications", "--file-manager", "--launcher", "--portal"});
    QVERIFY(services.waitReady());
    QWindow window; // never shown: not the active window
    auto queue = queueWith({"short 1.mkv", "broken.mkv", "клип & 2.mkv"});
    DesktopSession session(queue.get(), &window);

    QVERIFY(runToEnd(*queue));
    QTRY_COMPARE_WITH_TIMEOUT(services.events("notify").size(), 1, patience);
    QTest::qWait(300);
    QCOMPARE(services.events("notify").size(), 1);

    const QJsonObject notice = services.events("notify").first();
    const QString output = queue->list()->jobList().at(2)->outputURL().toLocalFile();
    QVERIFY(QFile::exists(output));
    QCOMPARE(notice.value("app").toString(), "Tarnel");
    QCOMPARE(notice.value("icon").toString(), DesktopEntry::id);
    QCOMPARE(notice.value("hints").toObject().value("desktop-entry").toString(), DesktopEntry::id);
    QCOMPARE(notice.value("summary").toString(), "Конвертация завершена с ошибками");
    // The server reads markup: the file name's "&" reaches it escaped.
    QCOMPARE(notice.value("body").toString(), "Готово: 2 из 3 · Ошибок: 1\nПоследний файл: клип &amp; 2.m4a");
    const QJsonArray actions = notice.value("actions").toArray();
    QStringList actionList;
    for (const QJsonValue &a : actions)
        actionList << a.toString();
    QVERIFY(actionList.contains("reveal"));
    QCOMPARE(actionList.value(actionList.indexOf("reveal") + 1), "Показать в папке");

    // The action shows the last output in the file manager.
    services.send("action " + QByteArray::number(notice.value("id").toInt()) + " reveal");
    QTRY_COMPARE_WITH_TIMEOUT(services.events("show").size(), 1, patience);
    QCOMPARE(services.events("show").first().value("uris").toArray().first().toString(),
             QString::fromUtf8(QUrl::fromLocalFile(output).toEncoded()));
    // Another application's notice with the same action is none of ours.
    services.send("action 999 reveal");
    QTest::qWait(200);
    QCOMPARE(services.events("show").size(), 1);

    // The dock: progress rises with the batch, the count of jobs left falls, then both are hidden.
    const auto updates = services.events("update");
    QVERIFY(updates.size() >= 3);
    double progress = -1;
    qint64 left = 4;
    for (qsizetype i = 0; i + 1 < updates.size(); ++i) {
        const QJsonObject props = updates.at(i).value("props").toObject();
        QCOMPARE(updates.at(i).value("uri").toString(), "application://org.tarnel.Tarnel.desktop");
        QVERIFY(props.value("progress-visible").toBool());
        QVERIFY(props.value("progress").toDouble() >= progress);
        QVERIFY(props.value("count").toInteger() <= left);
        progress = props.value("progress").toDouble();
        left = props.value("count").toInteger();
    }
    QCOMPARE(updates.first().value("props").toObject().value("count").toInteger(), 3);
    QCOMPARE(progress, 1.0);
    QCOMPARE(left, 0);
    const QJsonObject cleared = updates.last().value("props").toObject();
    QVERIFY(!cleared.value("progress-visible").toBool());
    QVERIFY(!cleared.value("count-visible").toBool());

    // The system was kept awake for the batch, and let go at its end.
    QCOMPARE(services.events("inhibit", "portal").size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(services.events("release", "portal").size(), 1, patience);
}

void TestDesktop::watchedBatchIsNotAnnounced()
{
    StandIns services({"--notifications", "--launcher"});
    QVERIFY(services.waitReady());
    QWindow window;
    window.resize(200, 100);
    window.show();
    window.requestActivate();
    QTRY_VERIFY_WITH_TIMEOUT(window.isActive(), patience);
    auto queue = queueWith({"short 1.mkv"});
    DesktopSession session(queue.get(), &window);

    QVERIFY(runToEnd(*queue));
    QCOMPARE(queue->list()->jobList().first()->state(), Job::State::Done);
    QTRY_VERIFY_WITH_TIMEOUT(
        !services.events("update").isEmpty() &&
            !services.events("update").last().value("props").toObject().value("progress-visible").toBool(),
        patience);
    QTest::qWait(300);
    QVERIFY(services.events("notify").isEmpty());
}

void TestDesktop::stoppedBatchIsAnnounced()
{
    StandIns services({"--notifications"});
    QVERIFY(services.waitReady());
    QWindow window;
    auto queue = queueWith({"long.mkv", "short 1.mkv"}, "columbus");
    DesktopSession session(queue.get(), &window);

    QSignalSpy ended(queue->runner(), &BatchRunner::batchFinished);
    queue->runner()->start();
    QTRY_COMPARE_WITH_TIMEOUT(queue->list()->jobList().first()->state(), Job::State::Running, patience);
    queue->runner()->stop();
    QVERIFY(ended.wait(patience));
    QTRY_COMPARE_WITH_TIMEOUT(services.events("notify").size(), 1, patience);
    const QJsonObject notice = services.events("notify").first();
    QCOMPARE(notice.value("summary").toString(), "Конвертация остановлена");
    QCOMPARE(notice.value("body").toString(), "Готово: 0 из 2 · Отменено: 2");
    QVERIFY(notice.value("actions").toArray().isEmpty()); // nothing to show
}

// A batch that wrote to a stick udisks2 can take away offers the eject on its notice; the action
// runs the window's eject (every output flushed, then Unmount, then PowerOff) and tells its outcome
// in a notice of its own. Signals that only look like the server's, or name another notice, do
// nothing.
void TestDesktop::ejectFromTheNotice_data()
{
    QTest::addColumn<bool>("service"); // udisks2 on the system bus
    QTest::addColumn<bool>("removable");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("slow"); // udisks2 answers after the notice has stopped waiting for it
    QTest::addColumn<bool>("byWindow"); // ejected by the window's button before the notice's action
    QTest::newRow("stick") << true << true << false << false << false;
    QTest::newRow("busy stick") << true << true << true << false << false;
    QTest::newRow("stick, udisks2 slow") << true << true << false << true << false;
    QTest::newRow("stick ejected by the window") << true << true << false << false << true;
    QTest::newRow("fixed volume") << true << false << false << false << false;
    QTest::newRow("no udisks2") << false << true << false << false << false;
}

void TestDesktop::ejectFromTheNotice()
{
    QFETCH(bool, service);
    QFETCH(bool, removable);
    QFETCH(bool, busy);
    QFETCH(bool, slow);
    QFETCH(bool, byWindow);

    using TestVolumes::ImageVolume;
    ImageVolume volume(ImageVolume::Kind::Fat32, 64 * 1024 * 1024, QStringLiteral("CARSTICK"));
    if (!volume.mounted())
        QSKIP(qPrintable(volume.why()));
    // Slow: the batch's volumes are looked at half a second after the notice stopped waiting.
    qputenv("UDISKS_STANDIN_SLOW_MS", QByteArray::number(slow ? DesktopSession::ejectLookWaitMs + 500 : 0));
    TestVolumes::UDisksStandIn udisks({{volume.path(), "vfat", "CARSTICK", 16'000'000'000LL, removable, busy}},
                                      service);
    qunsetenv("UDISKS_STANDIN_SLOW_MS");
    QVERIFY2(udisks.running(), qPrintable(udisks.why()));
    const QString log = udisks.logPath();
    OutputCommit::setFlushObserverForTesting(
        [log](const QByteArray &path) { TestVolumes::UDisksStandIn::appendToLog(log, "flush " + path); });
    StandIns services({"--notifications"});
    QVERIFY(services.waitReady());

    QWindow window; // never shown: not the active window
    auto queue = std::make_unique<ConversionQueue>();
    queue->settings()->setPresetId(QStringLiteral("m4a"));
    queue->settings()->setOutputDirectory(QUrl::fromLocalFile(volume.path()));
    // Latin names: the FUSE FAT driver refuses others (the kernel's takes them).
    queue->list()->add(urls({media("short 1.mkv"), media("long.mkv")}));
    DesktopSession session(queue.get(), &window);
    const bool ran = runToEnd(*queue);
    OutputCommit::setFlushObserverForTesting({});
    QVERIFY(ran);
    for (const auto &job : queue->list()->jobList())
        QVERIFY2(job->state() == Job::State::Done, qPrintable(job->message()));
    QVERIFY(QFile::exists(volume.path() + QStringLiteral("/short 1.m4a")));

    const bool offered = service && removable;
    // Offered: on the batch's notice, or (a machine too busy to look within the notice's wait) on
    // the notice sent again in its place.
    if (offered)
        QTRY_VERIFY_WITH_TIMEOUT(!services.events("notify").isEmpty() &&
                                     actionsOf(services.events("notify").last()).contains("eject"),
                                 patience);
    else
        QTRY_COMPARE_WITH_TIMEOUT(services.events("notify").size(), 1, patience);
    if (slow) {
        QCOMPARE(services.events("notify").size(), 2);
        // Sent when its wait was up, then again with the eject once the stick was known.
        const QJsonObject first = services.events("notify").first();
        QVERIFY(!actionsOf(first).contains("eject"));
        QCOMPARE(services.events("notify").last().value("replaces").toInt(), first.value("id").toInt());
    }
    const qsizetype sent = services.events("notify").size();
    const QJsonObject notice = services.events("notify").last();
    QCOMPARE(notice.value("summary").toString(), "Конвертация завершена");
    const QString id = QString::number(notice.value("id").toInt());
    const QStringList actions = actionsOf(notice);
    QVERIFY(actions.contains("reveal"));
    const auto unmounts = [&udisks] { return udisks.calls().filter(QRegularExpression("^(Unmount|PowerOff) ")); };
    if (!offered) {
        QTest::qWait(DesktopSession::ejectLookWaitMs); // nothing comes later either
        QCOMPARE(services.events("notify").size(), 1);
        QVERIFY2(!actions.contains("eject"), qPrintable(actions.join(' ')));
        // The eject asked for on a notice that did not offer it: nothing is ejected.
        services.send(("action " + id + " eject").toUtf8());
        QTRY_COMPARE_WITH_TIMEOUT(services.events("sent").size(), 1, patience);
        QTest::qWait(500);
        QCOMPARE(unmounts(), QStringList());
        QCOMPARE(services.events("notify").size(), sent);
        return;
    }
    QCOMPARE(actions.value(actions.indexOf("eject") + 1), "Извлечь флешку");

    // Another program's signal with our notice's id, and the server's for a notice not ours.
    services.send(("spoof " + id + " eject").toUtf8());
    services.send(("action " + QString::number(id.toInt() + 100) + " eject").toUtf8());
    QTRY_COMPARE_WITH_TIMEOUT(services.events("sent").size(), 2, patience);
    QTest::qWait(500);
    QCOMPARE(unmounts(), QStringList());
    QCOMPARE(services.events("notify").size(), sent);

    if (byWindow) {
        StickEject *eject = StickEject::of(queue.get());
        QSignalSpy ended(eject, &StickEject::ejectEnded);
        eject->eject();
        QVERIFY(ended.wait(patience));
        QCOMPARE(eject->status(), "Флешку можно вынимать");
        QCOMPARE(services.events("notify").size(), sent); // the window tells it
    }
    services.send(("action " + id + " eject").toUtf8());
    QTRY_COMPARE_WITH_TIMEOUT(services.events("notify").size(), sent + 1, patience);
    const QJsonObject told = services.events("notify").last();
    // Ejected once, whoever asked first; the notice's action then only says so again.
    QCOMPARE(unmounts().size(), busy ? 1 : 2);
    const QStringList calls = udisks.calls();
    const qsizetype unmount = calls.indexOf("Unmount /org/freedesktop/UDisks2/block_devices/standin0");
    QVERIFY2(unmount >= 0, qPrintable(calls.join('\n')));
    // Both outputs were flushed (each file and its folder) before the unmount, nothing after.
    QVERIFY2(calls.filter(QRegularExpression("^flush ")).size() >= 4, qPrintable(calls.join('\n')));
    for (qsizetype i = 0; i < unmount; ++i)
        QVERIFY2(calls.at(i).startsWith("flush "), qPrintable(calls.join('\n')));
    QCOMPARE(calls.mid(unmount).filter(QRegularExpression("^flush ")), QStringList());
    if (busy) {
        QCOMPARE(calls.mid(unmount + 1), QStringList()); // no power-off after a refusal
        QCOMPARE(told.value("summary").toString(), "Флешку не извлечь");
        QCOMPARE(told.value("body").toString(),
                 "Флешка занята: закройте её файлы в других программах и попробуйте снова");
        QCOMPARE(told.value("hints").toObject().value("category").toString(), "device.error");
        // It can be tried again from the notice that told it.
        QCOMPARE(actionsOf(told), (QStringList{"eject", "Извлечь флешку"}));
    } else {
        QCOMPARE(calls.mid(unmount + 1), QStringList{"PowerOff /org/freedesktop/UDisks2/drives/Standin0"});
        QCOMPARE(told.value("summary").toString(), "Флешку можно вынимать");
        QCOMPARE(told.value("hints").toObject().value("category").toString(), "device.removed");
        QCOMPARE(actionsOf(told), QStringList());
    }
    // The outcome notice takes the batch's notice's place.
    QCOMPARE(told.value("replaces").toInt(), id.toInt());
}

// ---- no sleep during a batch ----

void TestDesktop::inhibitedWhileBatchRuns_data()
{
    QTest::addColumn<QStringList>("services");
    QTest::addColumn<QString>("holder"); // who answers: "portal", "login1" or none
    QTest::addColumn<QString>("ending"); // "end", "stop" or "quit"

    const QStringList endings{"end", "stop", "quit"};
    for (const QString &ending : endings) {
        QTest::addRow("portal, %s", qPrintable(ending)) << QStringList{"--portal"} << "portal" << ending;
        QTest::addRow("no portal, logind, %s", qPrintable(ending))
            << QStringList{"--login1"} << "login1" << ending;
    }
    QTest::newRow("portal refuses, logind") << QStringList{"--refusing-portal", "--login1"} << "login1"
                                            << "end";
    QTest::newRow("neither") << QStringList{} << QString() << "end";
}

void TestDesktop::inhibitedWhileBatchRuns()
{
    QFETCH(QStringList, services);
    QFETCH(QString, holder);
    QFETCH(QString, ending);

    if (services.contains("--login1"))
        services.insert(services.indexOf("--login1") + 1, m_systemBusAddress);
    StandIns standIns(services);
    QVERIFY(standIns.waitReady());
    QWindow window;
    auto queue = ending == "end" ? queueWith({"short 1.mkv"}) : queueWith({"long.mkv"}, "columbus");
    auto session = std::make_unique<DesktopSession>(queue.get(), &window);

    QSignalSpy ended(queue->runner(), &BatchRunner::batchFinished);
    queue->runner()->start();
    if (holder.isEmpty()) {
        QVERIFY(ended.wait(patience));
        QCOMPARE(queue->list()->jobList().first()->state(), Job::State::Done); // the batch runs anyway
        QVERIFY(standIns.events("inhibit").isEmpty());
        QCOMPARE(session->inhibitor().holder(), SleepInhibitor::Holder::None);
        return;
    }

    QTRY_COMPARE_WITH_TIMEOUT(standIns.events("inhibit", holder).size(), 1, patience);
    const QJsonObject inhibit = standIns.events("inhibit", holder).first();
    if (holder == "portal") {
        QCOMPARE(inhibit.value("flags").toInt(), 12); // suspend and idle
        QCOMPARE(inhibit.value("reason").toString(), DesktopSession::inhibitReason);
        QTRY_COMPARE_WITH_TIMEOUT(session->inhibitor().holder(), SleepInhibitor::Holder::Portal, patience);
    } else {
        QCOMPARE(inhibit.value("what").toString(), "sleep:idle");
        QCOMPARE(inhibit.value("mode").toString(), "block");
        QCOMPARE(inhibit.value("who").toString(), "Tarnel");
        QTRY_COMPARE_WITH_TIMEOUT(session->inhibitor().holder(), SleepInhibitor::Holder::Login, patience);
    }
    QVERIFY(standIns.events("release", holder).isEmpty());

    if (ending == "end") {
        QVERIFY(ended.wait(patience));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(queue->list()->jobList().first()->state(), Job::State::Running, patience);
        QVERIFY(standIns.events("release", holder).isEmpty()); // held while the job runs
        if (ending == "stop") {
            queue->runner()->stop();
            QVERIFY(ended.wait(patience));
        } else {
            session.reset(); // the application quits: the session goes first, then the window
            queue.reset();
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(standIns.events("release", holder).size(), 1, patience);
    if (session)
        QCOMPARE(session->inhibitor().holder(), SleepInhibitor::Holder::None);
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
