// The window under load: generates one small video with ffmpeg, copies it into a folder 1,000
// times, opens the real window and adds the folder as one drop would (add(expand([folder]))).
// While the probes of the 1,000 jobs run and the list is scrolled through, a 10 ms timer on the
// main thread records the longest gap between its ticks (the longest stall). Prints that, the
// time until every probe has answered, and the resident memory (VmRSS, VmHWM from
// /proc/self/status) idle, right after adding, and with the 1,000 probed jobs.
// The first second after adding includes the list's first showing (its rows and their glyphs are
// made then); it is reported apart from the rest. A five-second watch of the idle window before
// adding gives the machine's own baseline.
//   bench_window_load [COUNT]
// Knobs for finding where a stall comes from (environment): BENCH_TRACE prints every gap over
// 60 ms; BENCH_NO_SCROLL leaves the list still; BENCH_NO_PROBE hides the tools so no probe runs;
// BENCH_SPAWN_ONLY starts COUNT short child processes from the pool instead of adding anything.

#include "conversionqueue.h"
#include "tools.h"
#include "process.h"
#include "scheduling.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Tarnel_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_EnginePlugin)

namespace {

// A field of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double statusMegabytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

bool makeSources(const QString &folder, int count)
{
    const QString first = folder + QStringLiteral("/clip 0001.mkv");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("testsrc2=size=160x120:rate=10:duration=1"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=duration=1"), QStringLiteral("-shortest"), QStringLiteral("-y"), first});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return false;
    for (int i = 2; i <= count; ++i) {
        if (!QFile::copy(first, folder + QStringLiteral("/clip %1.mkv").arg(i, 4, 10, QLatin1Char('0'))))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;

    QTemporaryDir sources;
    if (!makeSources(sources.path(), count)) {
        std::fprintf(stderr, "could not generate the sources with ffmpeg\n");
        return 1;
    }

    if (qEnvironmentVariableIsSet("BENCH_NO_PROBE")) {
        Tools::setSearchPathsForTesting({QStringLiteral("/nonexistent")});
        Tools::setShellForTesting(QStringLiteral("/bin/false"));
    }
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tarnel/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    auto *content = window->findChild<QObject *>(QStringLiteral("contentView"));
    auto *queue = content->property("queue").value<ConversionQueue *>();
    auto *list = window->findChild<QQuickItem *>(QStringLiteral("jobList"));

    // The watchdog: the longest gap between two ticks of a 10 ms timer on the main thread.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 startedAt = 0;
    qint64 longestGap = 0;
    qint64 longestLaterGap = 0; // from one second after adding on
    bool watching = false;
    QTimer watchdog;
    watchdog.setTimerType(Qt::PreciseTimer);
    watchdog.setInterval(10);
    QObject::connect(&watchdog, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.elapsed();
        if (watching) {
            longestGap = std::max(longestGap, now - lastTick);
            if (startedAt > 0 && now - startedAt > 1000)
                longestLaterGap = std::max(longestLaterGap, now - lastTick);
            if (now - lastTick > 60 && qEnvironmentVariableIsSet("BENCH_TRACE"))
                std::fprintf(stderr, "gap %lld ms at %lld ms\n", now - lastTick, now - startedAt);
        }
        lastTick = now;
    });
    watchdog.start();

    double idleRss = 0;
    double addedRss = 0;
    qint64 addMs = 0;
    QTimer poll;
    std::atomic<int> spawned{0};
    QTimer scroller;

    // Settle for two seconds (first frames, backdrop), then watch the idle window for five seconds
    // as a baseline: what this machine's scheduling alone gives, with nothing to do.
    qint64 idleGap = 0;
    QTimer::singleShot(2000, &app, [&] {
        watching = true;
        lastTick = clock.elapsed();
    });
    QTimer::singleShot(7000, &app, [&] {
        idleGap = longestGap;
        longestGap = 0;
        idleRss = statusMegabytes("VmRSS");
        watching = true;
        lastTick = clock.elapsed();
        startedAt = clock.elapsed();
        QElapsedTimer addClock;
        addClock.start();
        if (qEnvironmentVariableIsSet("BENCH_SPAWN_ONLY")) {
            // Only the child processes: as many short runs as there are probes, nothing added.
            for (int i = 0; i < count; ++i)
                Scheduling::inBackground([&spawned] {
                    Processes::run(QStringLiteral("/bin/true"), {}, std::chrono::seconds(10));
                    ++spawned;
                });
        } else {
            queue->list()->add(MediaFiles::expand({QUrl::fromLocalFile(sources.path())}));
        }
        addMs = addClock.elapsed();
        addedRss = statusMegabytes("VmRSS");

        // Scroll through the list while the probes answer, as a user looking at it would.
        QObject::connect(&scroller, &QTimer::timeout, &app, [&] {
            const qreal contentY = list->property("contentY").toReal();
            const qreal end = list->property("contentHeight").toReal() - list->height();
            list->setProperty("contentY", contentY + 400 > end ? 0.0 : contentY + 400);
        });
        if (!qEnvironmentVariableIsSet("BENCH_NO_SCROLL"))
            scroller.start(50);

        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            int probed = 0;
            for (const auto &job : queue->list()->jobList())
                probed += job->info().duration > 0 ? 1 : 0;
            const bool timedOut = clock.elapsed() - startedAt > 300000;
            if (qEnvironmentVariableIsSet("BENCH_NO_PROBE"))
                probed = clock.elapsed() - startedAt > 5000 ? queue->list()->count() : 0;
            if (qEnvironmentVariableIsSet("BENCH_SPAWN_ONLY") && spawned < count)
                return;
            if (probed < queue->list()->count() && !timedOut)
                return;
            poll.stop();
            scroller.stop();
            const qint64 probeMs = clock.elapsed() - startedAt;
            // One more second of idle with every row known, then the final numbers.
            QTimer::singleShot(1000, &app, [&, probed, probeMs] {
                std::printf("window with %d jobs (listed: %d, probed: %d)\n", queue->list()->count(),
                            list->property("count").toInt(), probed);
                std::printf("  add(expand([folder])) on the main thread: %lld ms\n", qint64(addMs));
                std::printf("  every probe answered after: %.1f s\n", probeMs / 1000.0);
                std::printf("  longest main-thread stall (10 ms watchdog gap): %lld ms; from 1 s after adding on: %lld ms; "
                            "idle window before adding: %lld ms\n",
                            qint64(longestGap), qint64(longestLaterGap), qint64(idleGap));
                std::printf("  resident memory: idle %.1f MB, after adding %.1f MB, with %d probed jobs %.1f MB, "
                            "peak %.1f MB\n",
                            idleRss, addedRss, probed, statusMegabytes("VmRSS"), statusMegabytes("VmHWM"));
                std::fflush(stdout);
                QCoreApplication::exit(probed >= queue->list()->count() ? 0 : 1);
            });
        });
        poll.start(100);
    });

    return app.exec();
}
