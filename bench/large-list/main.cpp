// A list of 100,000 jobs stays responsive: a drop of a folder of 100,000 files, the start of each
// next job with 100,000 listed, and "stop" with 100,000 listed, each measured as the main thread's
// longest block (a 5 ms timer records every gap in the event loop) and its own processor time.
// The tools are stand-ins (a probe that answers at once, an ffmpeg that writes a byte or waits),
// so what is measured is the queue's own work, not ffmpeg's. The desktop session follows the
// batch as it does in the application (dock progress, the count of jobs left).

#include "benchsupport.h"
#include "conversionqueue.h"
#include "desktopsession.h"
#include "tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>

static constexpr int fileCount = 100000;
static constexpr int folders = 100;

namespace {

// Runs the event loop until `done` holds (looked at every 5 ms), recording the longest gap
// between two timer ticks: how long the main thread was held at once.
struct Watch
{
    qint64 longestGapMs = 0;
    double wallMs = 0;
    double cpuMs = 0;
};

Watch watchUntil(const std::function<bool()> &done, const std::function<void()> &begin,
                 int timeoutMs = 600000)
{
    Watch w;
    QEventLoop loop;
    QElapsedTimer wall;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        w.longestGapMs = qMax(w.longestGapMs, sinceTick.elapsed());
        sinceTick.restart();
        if (done() || wall.elapsed() > timeoutMs)
            loop.quit();
    });
    const double cpu0 = Bench::threadCpuMs();
    wall.start();
    sinceTick.start();
    tick.start();
    begin();
    w.longestGapMs = qMax(w.longestGapMs, sinceTick.elapsed()); // the call itself
    sinceTick.restart();
    loop.exec();
    w.wallMs = wall.nsecsElapsed() / 1e6;
    w.cpuMs = Bench::threadCpuMs() - cpu0;
    return w;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    const QString tools = dir.filePath("tools");
    const QString drop = dir.filePath("drop");
    QDir().mkpath(tools);
    // ffmpeg: the first job waits until it is stopped; the others write one byte at once.
    if (!Bench::writeScript(
            tools + "/ffprobe",
            "echo '{\"format\":{\"duration\":\"1.0\"},\"streams\":[{\"codec_type\":\"video\",\"width\":"
            "320},{\"codec_type\":\"audio\"}]}'\n") ||
        !Bench::writeScript(tools + "/ffmpeg",
                     "for a; do out=\"$a\"; done\ncase \"$out\" in */wait/*) exec sleep 60;; esac\n"
                     "printf x > \"$out\"\n"))
        return 1;
    Tools::setSearchPathsForTesting({tools});
    Tools::setShellForTesting(QStringLiteral("/bin/false"));

    QElapsedTimer made;
    made.start();
    Bench::makeEmptyTree(drop, folders, fileCount / folders, QStringLiteral("season %1"),
                         QStringLiteral("Episode %1.mkv"));
    std::printf("large list: %d files in %d folders made in %.1f s; %d cores, load average %s\n", fileCount,
                folders, made.elapsed() / 1e3, Bench::cores(), Bench::loadAverage().constData());

    ConversionQueue queue;
    DesktopSession session(&queue, nullptr);
    queue.settings()->setOutputDirectory(QUrl::fromLocalFile(dir.filePath("out")));

    // 1. The drop: addExpanded of the folder, until every job is listed.
    int landed = 0;
    QObject::connect(queue.list(), &JobList::expandedAdded, [&] { ++landed; });
    const Watch dropWatch =
        watchUntil([&] { return landed == 1; }, [&] { queue.list()->addExpanded({QUrl::fromLocalFile(drop)}); });
    std::printf(
        "  drop of %d files: %d listed after %.0f ms; main thread longest block %lld ms, its CPU %.0f ms"
        " (goal: never blocked > 100 ms)\n",
        fileCount, queue.list()->count(), dropWatch.wallMs, dropWatch.longestGapMs, dropWatch.cpuMs);
    const bool dropMet = dropWatch.longestGapMs <= 100 && queue.list()->count() == fileCount;

    // 2. Stop with 100,000 listed: the first job waits in ffmpeg, then stop.
    QDir().mkpath(dir.filePath("out/wait"));
    queue.settings()->setOutputDirectory(QUrl::fromLocalFile(dir.filePath("out/wait")));
    bool running = false;
    watchUntil(
        [&] {
            for (const auto &job : queue.list()->jobList())
                if (job->state() == Job::State::Running)
                    return (running = true);
            return false;
        },
        [&] { queue.runner()->start(); }, 120000);
    const int listed = queue.list()->count();
    const Watch stopWatch = watchUntil([&] { return !queue.runner()->isRunning(); }, [&] { queue.runner()->stop(); });
    int cancelled = 0;
    for (const auto &job : queue.list()->jobList())
        cancelled += job->state() == Job::State::Cancelled;
    std::printf(
        "  stop with %d listed: %d cancelled in %.0f ms; main thread longest block %lld ms, its CPU %.0f ms"
        " (goal: <= 100 ms)\n",
        listed, cancelled, stopWatch.wallMs, stopWatch.longestGapMs, stopWatch.cpuMs);
    const bool stopMet = running && stopWatch.longestGapMs <= 100 && cancelled == listed;

    // 3. The next job's start, 100,000 listed: the list dropped again, 200 quick conversions,
    // main-thread time per job. The background probes of the new jobs are still answering
    // meanwhile, and their answers are stored on the main thread too: the figure is an upper
    // bound of a start's own cost.
    const Watch clearWatch = watchUntil([] { return true; }, [&] { queue.list()->clearFinished(); });
    std::printf("  clearFinished of %d jobs: main thread longest block %lld ms\n", listed,
                clearWatch.longestGapMs);
    watchUntil([&] { return landed == 2; }, [&] { queue.list()->addExpanded({QUrl::fromLocalFile(drop)}); });
    queue.settings()->setOutputDirectory(QUrl::fromLocalFile(dir.filePath("out")));
    // The probes' share of the main thread, measured just before the batch over two seconds.
    QElapsedTimer idle;
    const Watch baseline = watchUntil([&] { return idle.elapsed() >= 2000; }, [&] { idle.start(); });
    const double probeShare = baseline.cpuMs / baseline.wallMs;
    // Jobs finished, whatever their outcome: the stand-in's one-byte output fails the read-back of
    // the result, which is the run's own work after ffmpeg, not a start's.
    int done = 0;
    const int quick = 200;
    QObject::connect(queue.runner(), &BatchRunner::jobFinished, [&] { ++done; });
    const Watch batchWatch = watchUntil([&] { return done >= quick; }, [&] { queue.runner()->start(); });
    const double rawPerJob = batchWatch.cpuMs / quick;
    const double perJob = (batchWatch.cpuMs - probeShare * batchWatch.wallMs) / quick;
    std::printf(
        "  %d jobs run with %d listed: %.0f ms, main thread %.2f ms of CPU per job (%.2f ms with the"
        " probes' answers, which took %.1f %% of the main thread before the batch), longest block %lld ms"
        " (goal: <= 5 ms per job start)\n",
        quick, queue.list()->count(), batchWatch.wallMs, perJob, rawPerJob, probeShare * 100,
        batchWatch.longestGapMs);
    const bool startMet = perJob <= 5;
    queue.runner()->stop();
    watchUntil([&] { return !queue.runner()->isRunning(); }, [] {});

    std::printf("  goals: drop %s, next job start %s, stop %s\n", dropMet ? "met" : "NOT met",
                startMet ? "met" : "NOT met", stopMet ? "met" : "NOT met");
    Tools::setSearchPathsForTesting({});
    Tools::setShellForTesting({});
    return 0;
}
