// 100,000 jobs in the whole window, driven as a user drives it: the real window as the
// application opens it (the same start-up choices, the desktop session following the batches),
// 100,000 empty `.mkv` files in 100 folders dropped on it as one folder, then the list scrolled,
// the batch started and stopped with its buttons and «Очистить готовые» clicked. The tools are
// stand-ins (a probe that answers at once, an ffmpeg that waits until it is stopped), so what is
// measured is the window's and the queue's own work.
//
// For each action a 5 ms timer on the main thread records the longest gap between its ticks
// (the longest stall of the main thread, which also draws the window with the software scene
// graph) and the longest stretch of the main thread's own processor time between two ticks (the
// same stall without the time other processes held the processor: what the code itself costs on
// a loaded machine); the frames drawn are counted, and the first frame after the action's effect (every job
// listed, the first job converting, the batch ended, the list empty) tells when it was seen.
// One result line per action; goal: no action stalls the main thread more than 100 ms.
//   bench_window_100k [FILES]
// Environment: BENCH_TRACE prints every gap over 50 ms with its phase and CLOCK_MONOTONIC time
// (to match a `perf record -k CLOCK_MONOTONIC` profile); BENCH_NO_SESSION leaves the desktop
// session out (to tell its share); BENCH_WAIT_PROBES waits until every probe has answered before
// scrolling (minutes for 100,000: use it with fewer files); BENCH_SEED changes the scroll's jumps.

#include "benchsupport.h"
#include "conversionqueue.h"
#include "desktopsession.h"
#include "dialoglook.h"
#include "rendering.h"
#include "tools.h"
#include "translations.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(Tarnel_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_EnginePlugin)

namespace {

// ---- The engine, as this benchmark reaches it: the one section to follow changes of its API ----
namespace Engine {

using Queue = ConversionQueue;

// The window as the application makes it: the queue made here and handed to Main.qml.
QQuickWindow *load(QQmlApplicationEngine &engine, Queue &queue)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("queue"), QVariant::fromValue(&queue)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tarnel/App/Main.qml")));
    return engine.rootObjects().isEmpty() ? nullptr
                                          : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
}

// The desktop session the application attaches to its window (dock progress, no sleep, notices).
std::unique_ptr<DesktopSession> attachSession(Queue *queue, QQuickWindow *window)
{
    return std::make_unique<DesktopSession>(queue, window);
}

int listed(const Queue *queue)
{
    return queue->list()->count();
}

bool batchRunning(const Queue *queue)
{
    return queue->runner()->isRunning();
}

// Whether the first listed job is converting (the batch's first job has begun).
bool firstConverting(const Queue *queue)
{
    const auto &jobs = queue->list()->jobList();
    return !jobs.isEmpty() && jobs.constFirst()->state() == Job::State::Running;
}

// How many listed jobs are cancelled (walks the list: only between measurements).
int cancelled(const Queue *queue)
{
    int n = 0;
    for (const auto &job : queue->list()->jobList())
        n += job->state() == Job::State::Cancelled;
    return n;
}

} // namespace Engine

double monotonicSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// What one action cost the main thread.
struct Phase
{
    qint64 longestGapMs = 0;
    qint64 longestGapAtMs = 0; // when the longest gap ended, from the action on
    // The main thread's own processor time in the longest gap by that measure: the work that
    // held the event loop, without the time other processes took the processor (load).
    double longestBusyMs = 0;
    qint64 effectMs = -1; // when the action's effect was first seen by the timer
    qint64 shownMs = -1;  // the first frame swapped after that
    int frames = 0;
    qint64 longestFrameGapMs = 0;
    double wallMs = 0;
    double cpuMs = 0;
};

// The main-thread gap probe: a 5 ms timer and the window's swapped frames.
class Watch
{
public:
    explicit Watch(QQuickWindow *window)
    {
        m_clock.start();
        // Swapped on the render thread with a threaded render loop: kept in atomics.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                const qint64 now = m_clock.elapsed();
                const qint64 last = m_lastFrame.exchange(now);
                if (last >= 0)
                    m_longestFrameGap = std::max<qint64>(m_longestFrameGap, now - last);
                ++m_frames;
            },
            Qt::DirectConnection);
    }

    // Runs `act`, then the event loop until `effect` holds and `afterMs` more have passed (or
    // `timeoutMs` from the start; without an `effect`, for `afterMs`), recording the longest gap
    // of the main thread. `tick`, when given, runs at every tick (a scroller).
    Phase measure(const char *name, const std::function<void()> &act, const std::function<bool()> &effect,
                  int afterMs = 1000, int timeoutMs = 600000, const std::function<void()> &tick = {})
    {
        Phase p;
        QEventLoop loop;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(5);
        const bool trace = qEnvironmentVariableIsSet("BENCH_TRACE");
        const qint64 start = m_clock.elapsed();
        qint64 last = start;
        double lastCpu = Bench::threadCpuMs();
        qint64 effectFrames = -1;
        auto gap = [&](qint64 now) {
            const double cpu = Bench::threadCpuMs();
            if (now - last > p.longestGapMs) {
                p.longestGapMs = now - last;
                p.longestGapAtMs = now - start;
            }
            p.longestBusyMs = std::max(p.longestBusyMs, cpu - lastCpu);
            if (trace && now - last > 50)
                std::fprintf(stderr,
                             "  [%s] gap %lld ms (%.0f ms of it busy) ending at +%lld ms (monotonic %.3f)\n",
                             name, now - last, cpu - lastCpu, now - start, monotonicSeconds());
            last = now;
            lastCpu = cpu;
        };
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            const qint64 now = m_clock.elapsed();
            gap(now);
            if (effect && p.effectMs < 0 && effect()) {
                p.effectMs = now - start;
                effectFrames = m_frames;
            }
            if (p.effectMs >= 0 && p.shownMs < 0 && m_frames > effectFrames)
                p.shownMs = m_lastFrame - start;
            const qint64 from = effect ? p.effectMs : 0;
            if ((from >= 0 && now - start >= from + afterMs) || now - start > timeoutMs)
                loop.quit();
            if (tick)
                tick();
        });
        m_frames = 0;
        m_longestFrameGap = 0;
        m_lastFrame = -1;
        const double cpu0 = Bench::threadCpuMs();
        if (trace)
            std::fprintf(stderr, "  [%s] begins (monotonic %.3f)\n", name, monotonicSeconds());
        timer.start();
        act();
        gap(m_clock.elapsed()); // the action's own call
        loop.exec();
        p.wallMs = m_clock.elapsed() - start;
        p.cpuMs = Bench::threadCpuMs() - cpu0;
        p.frames = m_frames;
        p.longestFrameGapMs = m_longestFrameGap;
        if (trace)
            std::fprintf(stderr, "  [%s] ends (monotonic %.3f)\n", name, monotonicSeconds());
        return p;
    }

private:
    QElapsedTimer m_clock;
    std::atomic<qint64> m_lastFrame{-1};
    std::atomic<int> m_frames{0};
    std::atomic<qint64> m_longestFrameGap{0};
};

void report(const char *action, const Phase &p, const QString &extra = {})
{
    QString seen;
    if (p.effectMs >= 0)
        seen = QStringLiteral("; done after %1 ms, first frame showing it at %2 ms")
                   .arg(p.effectMs)
                   .arg(p.shownMs);
    std::printf(
        "  %-6s longest main-thread stall %4lld ms (at +%lld ms)%s, longest busy stretch %3.0f ms%s; %d "
        "frames (longest gap between frames %lld ms); main-thread CPU %.0f ms of %.0f ms%s\n",
        action, p.longestGapMs, p.longestGapAtMs, p.longestGapMs <= 100 ? "" : " OVER 100 ms",
        p.longestBusyMs, qPrintable(seen), p.frames, p.longestFrameGapMs, p.cpuMs, p.wallMs,
        qPrintable(extra));
}

QQuickItem *item(QQuickWindow *window, const char *objectName)
{
    return window->findChild<QQuickItem *>(QLatin1String(objectName));
}

// A press and release of the left button in the middle of `button`, as the pointer gives them.
void click(QQuickWindow *window, QQuickItem *button)
{
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
}

// A file manager's drag of `urls` entering the window over `over` and dropped there.
bool drop(QQuickWindow *window, QQuickItem *over, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPointF at = over->mapToScene(QPointF(over->width() / 2, over->height() / 2));
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    enter.setAccepted(false);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(false);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    dropped.setAccepted(false);
    QCoreApplication::sendEvent(window, &dropped);
    return enter.isAccepted() && dropped.isAccepted();
}

} // namespace

int main(int argc, char *argv[])
{
    const Rendering::Probe probe = Rendering::start(argc, argv);
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int fileCount = argc > 1 ? std::max(100, atoi(argv[1])) : 100000;
    const int folders = 100;
    DesktopSession::prepareApplication();
    Translations::install();
    DialogLook::apply();
    const QString choice = Rendering::choose(probe);

    // The files and the stand-in tools. Each probe appends a byte to `probed`, so the benchmark
    // knows how many answered without asking the window.
    QTemporaryDir dir;
    const QString tools = dir.filePath(QStringLiteral("tools"));
    const QString dropped = dir.filePath(QStringLiteral("Сериалы"));
    const QString probedLog = dir.filePath(QStringLiteral("probed"));
    QDir().mkpath(tools);
    if (!Bench::writeScript(tools + "/ffprobe",
                            "printf x >> " + Bench::shellQuote(probedLog) +
                                "\necho '{\"format\":{\"duration\":\"1.0\"},\"streams\":[{\"codec_type\":"
                                "\"video\",\"width\":320},{\"codec_type\":\"audio\"}]}'\n") ||
        !Bench::writeScript(tools + "/ffmpeg", "exec sleep 600\n"))
        return 1;
    Tools::setSearchPathsForTesting({tools});
    Tools::setShellForTesting(QStringLiteral("/bin/false"));
    QElapsedTimer made;
    made.start();
    Bench::makeEmptyTree(dropped, folders, fileCount / folders, QStringLiteral("Сезон %1"),
                         QStringLiteral("Серия %1.mkv"));

    Engine::Queue owned;
    Engine::Queue *queue = &owned;
    QQmlApplicationEngine engine;
    auto *window = Engine::load(engine, owned);
    if (!window)
        return 1;
    std::unique_ptr<DesktopSession> session;
    if (!qEnvironmentVariableIsSet("BENCH_NO_SESSION"))
        session = Engine::attachSession(queue, window);
    auto *list = item(window, "jobList");
    auto *fileList = item(window, "fileList");
    auto *startButton = item(window, "startButton");
    auto *stopButton = item(window, "stopButton");
    auto *clearButton = item(window, "clearButton");
    if (!queue || !list || !fileList || !startButton || !stopButton || !clearButton ||
        !QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "the window or one of its parts is missing\n");
        return 1;
    }
    std::printf(
        "window with %d jobs: %d files in %d folders made in %.1f s; %d cores, load average %s; %s%s\n",
        fileCount, fileCount, folders, made.elapsed() / 1e3, Bench::cores(), Bench::loadAverage().constData(),
        qPrintable(choice), session ? "" : "; without the desktop session");

    auto probedCount = [&] { return QFileInfo(probedLog).size(); };
    Watch watch(window);
    bool met = true;
    auto check = [&met](const Phase &p) { met = met && p.longestGapMs <= 100; };
    // What this machine gives an idle window: the noise under every figure.
    const Phase idle = watch.measure(
        "idle", [] {}, {}, 3000);
    report("idle", idle);

    // 1. The drop of the folder, until every job is listed (and a second more).
    bool accepted = false;
    const Phase dropPhase = watch.measure(
        "drop", [&] { accepted = drop(window, fileList, {QUrl::fromLocalFile(dropped)}); },
        [&] { return Engine::listed(queue) >= fileCount; });
    report("drop", dropPhase,
           (QStringLiteral("; %1 listed, drop %2")
                .arg(Engine::listed(queue))
                .arg(accepted ? "taken" : "REFUSED")));
    check(dropPhase);

    // Three seconds with every job listed while their probes answer (a stand-in each, four at a
    // time on the pool: minutes for 100,000, as real probes would take). Not a goal, shown as it
    // is; the actions below run while the probes go on, as they would for a user.
    // With BENCH_WAIT_PROBES, until every probe has answered instead: the list then holds the
    // only reference to each job, and «Очистить готовые» destroys them at once.
    const bool waitProbes = qEnvironmentVariableIsSet("BENCH_WAIT_PROBES");
    const Phase listedPhase =
        waitProbes ? watch.measure(
                         "listed", [] {}, [&] { return probedCount() >= fileCount; }, 1000, 3600000)
                   : watch.measure(
                         "listed", [] {}, {}, 3000);
    report("listed", listedPhase, QStringLiteral("; %1 probes answered").arg(probedCount()));

    // 2. Scrolling the list with 100,000 listed, for five seconds: 400 points every 50 ms (a quick
    // fling), and every second a jump far away (the scroll indicator dragged).
    // The same jumps in every run (BENCH_SEED picks others).
    QRandomGenerator random(qEnvironmentVariableIntValue("BENCH_SEED") + 19);
    QElapsedTimer stepClock;
    int steps = 0;
    const Phase scroll = watch.measure(
        "scroll", [&] { stepClock.start(); }, {}, 5000, 600000,
        [&] {
            if (stepClock.elapsed() < 50)
                return;
            stepClock.restart();
            const qreal end = list->property("contentHeight").toReal() - list->height();
            qreal y = list->property("contentY").toReal() + 400;
            if (++steps % 20 == 0) {
                y = random.bounded(end);
                if (qEnvironmentVariableIsSet("BENCH_TRACE"))
                    std::fprintf(stderr, "  [scroll] jump from %.0f to %.0f of %.0f\n",
                                 list->property("contentY").toReal(), y, end);
            }
            list->setProperty("contentY", y > end ? 0.0 : y);
        });
    auto rowsMade = [&] {
        const auto *content = list->property("contentItem").value<QQuickItem *>();
        return content ? int(content->childItems().size()) : -1;
    };
    report("scroll", scroll,
           QStringLiteral("; %1 jumps, %2 rows made in the list").arg(steps / 20).arg(rowsMade()));
    check(scroll);
    list->setProperty("contentY", 0.0);

    // 3. Start with the button, until the first job converts (its ffmpeg waits).
    const Phase start = watch.measure(
        "start", [&] { click(window, startButton); }, [&] { return Engine::firstConverting(queue); }, 1000,
        120000);
    report("start", start);
    check(start);

    // 4. Stop with the button, until the batch has ended (every job cancelled).
    const int listedAtStop = Engine::listed(queue);
    const Phase stop = watch.measure(
        "stop", [&] { click(window, stopButton); }, [&] { return !Engine::batchRunning(queue); }, 1000,
        120000);
    const int cancelledJobs = Engine::cancelled(queue);
    report("stop", stop, QStringLiteral("; %1 of %2 cancelled").arg(cancelledJobs).arg(listedAtStop));
    check(stop);

    // 5. «Очистить готовые» with the button, until the list is empty.
    const Phase clear = watch.measure(
        "clear", [&] { click(window, clearButton); }, [&] { return Engine::listed(queue) == 0; }, 1000,
        120000);
    report("clear", clear, QStringLiteral("; %1 left").arg(Engine::listed(queue)));
    check(clear);

    met = met && accepted && cancelledJobs == listedAtStop && Engine::listed(queue) == 0;
    std::printf("  goal (drop, scroll, start, stop, clear each <= 100 ms): %s; load average now %s\n",
                met ? "met" : "NOT met", Bench::loadAverage().constData());
    Tools::setSearchPathsForTesting({});
    Tools::setShellForTesting({});
    return 0;
}
