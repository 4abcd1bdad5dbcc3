// The whole window at work and at rest, each figure a ratio against its reference taken in the same
// run:
//  - a batch of 40 short clips (0.5 s, 320×240) converted through the window (the application's
//    own start-up choices, the desktop session attached) against the same ffmpeg argument lists
//    run back to back by a shell script; rounds script, window, window, script;
//  - the window's own CPU while it converts (its process alone, not ffmpeg's nor ffprobe's), as a
//    share of one core and against the children's, and the frames it drew a second;
//  - the idle window's CPU over SECONDS each: shown, minimised, covered by another window (the
//    test display has no window manager: a plain window laid over it) and shown again; the frames
//    drawn and whether the backdrop's drift ran;
//  - start to the first painted frame, median of five starts of a child process each way: as the
//    application starts (the glows made on worker threads while the window loads) and with the
//    glows and the dot grid drawn on the main thread before the window is loaded, as the first
//    frame used to draw them.
//   bench_window_work [SECONDS]        (needs a display: run-bench gives it one)

#include "backdrop.h"
#include "benchsupport.h"
#include "conversionqueue.h"
#include "desktopsession.h"
#include "dialoglook.h"
#include "rendering.h"
#include "tools.h"
#include "translations.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Tarnel_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_EnginePlugin)

namespace {

constexpr int jobCount = 40;

double cpuSeconds(int who)
{
    rusage ru{};
    getrusage(who, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Window
{
    std::unique_ptr<ConversionQueue> queue = std::make_unique<ConversionQueue>();
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow *window = nullptr;
    std::unique_ptr<DesktopSession> session;
    int frames = 0;

    bool open()
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->setInitialProperties({{QStringLiteral("queue"), QVariant::fromValue(queue.get())}});
        engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Tarnel/App/Main.qml")));
        if (engine->rootObjects().isEmpty())
            return false;
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { ++frames; });
        session = std::make_unique<DesktopSession>(queue.get(), window);
        return true;
    }
    ~Window()
    {
        session.reset();
        engine.reset();
        queue.reset();
    }
};

// One batch through the window: the sources listed and probed first (as when the user presses
// the button after dropping them), then the batch timed from its start to its end.
struct BatchFigures
{
    double seconds = -1;
    double selfCpu = 0;     // this process
    double childrenCpu = 0; // ffmpeg and ffprobe
    int frames = 0;
    int unprobed = 0; // sources whose background probe had not answered when the batch started
};

BatchFigures windowRound(Window &w, const QStringList &sources, const QString &outputFolder)
{
    BatchFigures figures;
    w.queue->list()->clearFinished();
    w.queue->settings()->setOutputDirectory(QUrl::fromLocalFile(outputFolder));
    QDir().mkpath(outputFolder);
    QList<QUrl> urls;
    for (const QString &s : sources)
        urls.append(QUrl::fromLocalFile(s));
    w.queue->list()->add(urls);
    // Bounded: on a loaded machine a background probe (nice 10) may give up after its 20 s; the
    // run then probes that source itself, ahead of its turn.
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        figures.unprobed = 0;
        for (const auto &job : w.queue->list()->jobList())
            figures.unprobed += job->info().duration <= 0;
        if (figures.unprobed == 0 || waited.elapsed() > 60000)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    poll.stop();

    const double self0 = cpuSeconds(RUSAGE_SELF), children0 = cpuSeconds(RUSAGE_CHILDREN);
    const int frames0 = w.frames;
    QElapsedTimer timer;
    QMetaObject::Connection c =
        QObject::connect(w.queue->runner(), &BatchRunner::batchFinished, &loop, &QEventLoop::quit);
    timer.start();
    w.queue->runner()->start();
    loop.exec();
    QObject::disconnect(c);
    figures.seconds = timer.nsecsElapsed() / 1e9;
    figures.selfCpu = cpuSeconds(RUSAGE_SELF) - self0;
    figures.childrenCpu = cpuSeconds(RUSAGE_CHILDREN) - children0;
    figures.frames = w.frames - frames0;
    for (const auto &job : w.queue->list()->jobList())
        if (job->state() != Job::State::Done) {
            std::fprintf(stderr, "job failed: %s\n", qPrintable(job->message()));
            figures.seconds = -1;
        }
    return figures;
}

struct Idle
{
    double percent = 0;
    int frames = 0;
    bool drifting = false;
};

Idle idleFor(Window &w, int seconds)
{
    waitMs(1500); // settle after the change
    QObject *backdrop = w.window->findChild<QObject *>(QStringLiteral("backdrop"));
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    const int frames0 = w.frames;
    QElapsedTimer timer;
    timer.start();
    bool drifted = false;
    const qreal progress0 = backdrop ? backdrop->property("progress").toReal() : 0;
    waitMs(seconds * 1000);
    if (backdrop)
        drifted = backdrop->property("progress").toReal() != progress0;
    return {100.0 * (cpuSeconds(RUSAGE_SELF) - cpu0) / (timer.nsecsElapsed() / 1e9), w.frames - frames0, drifted};
}

// The child's side of the first-frame figure: from main() to the first frame shown, in ms.
int firstFrameChild(int argc, char **argv, bool inlineGlows)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    int qtArgc = 1;
    const Rendering::Probe probe = Rendering::start(qtArgc, argv);
    QApplication app(qtArgc, argv);
    DesktopSession::prepareApplication();
    Translations::install();
    DialogLook::apply();
    Rendering::choose(probe);
    const qreal dpr = QGuiApplication::primaryScreen()->devicePixelRatio();
    if (inlineGlows) {
        // What the first frame used to do on the main thread: the three glows, then the dot grid
        // and shade for the window's size.
        for (int i = 0; i < 3; ++i)
            Backdrop::renderGlow(Backdrop::glows()[size_t(i)], Backdrop::kBlur, dpr);
        Backdrop::renderOverlay(QSize(int(1000 * dpr), int(680 * dpr)), dpr);
    } else {
        Backdrop::prepareGlows(dpr);
    }
    Window w;
    if (!w.open())
        return 1;
    QObject::connect(w.window, &QQuickWindow::frameSwapped, &app, [&] {
        std::printf("%lld\n", sinceMain.elapsed());
        std::fflush(stdout);
        // Only the figure was wanted: no tear-down of a window that has just shown.
        std::_Exit(0);
    });
    (void)argc;
    return app.exec();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && (qstrcmp(argv[1], "--first-frame") == 0 || qstrcmp(argv[1], "--first-frame-inline") == 0))
        return firstFrameChild(argc, argv, qstrcmp(argv[1], "--first-frame-inline") == 0);

    //   bench_window_work --start-only: the first-frame figure alone.
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 10;
    // First: start to the first frame, alternating the two ways, five starts each.
    QList<double> prepared, inlined;
    for (int round = 0; round < 5; ++round) {
        for (const char *mode : {"--first-frame", "--first-frame-inline"}) {
            QProcess child;
            child.start(QString::fromLocal8Bit(argv[0]), {QString::fromLatin1(mode)});
            if (!child.waitForFinished(60000) || child.exitCode() != 0) {
                std::fprintf(stderr, "first-frame child failed: %s\n", child.readAllStandardError().constData());
                return 1;
            }
            // Its last line (the scene graph's choice may be told before it).
            const double ms = child.readAllStandardOutput().trimmed().split('\n').last().toDouble();
            (qstrcmp(mode, "--first-frame") == 0 ? prepared : inlined).append(ms);
        }
    }
    const QByteArray loadAtStart = Bench::loadAverage();
    std::printf("window at work and at rest, %d cores; load average %s\n", Bench::cores(), loadAtStart.constData());
    std::printf("  start to first frame: %.0f ms (glows made on worker threads) against %.0f ms (drawn on the "
                "main thread first), median of 5 each; ratio %.3f\n",
                median(prepared), median(inlined), median(prepared) / median(inlined));
    std::fflush(stdout);
    if (argc > 1 && qstrcmp(argv[1], "--start-only") == 0) {
        // What moved off the main thread: the three glows and the first size's dot grid and shade.
        QGuiApplication app(argc, argv);
        const qreal dpr = QGuiApplication::primaryScreen()->devicePixelRatio();
        QList<double> costs;
        for (int i = 0; i < 5; ++i) {
            const double t0 = Bench::threadCpuMs();
            for (int g = 0; g < 3; ++g)
                Backdrop::renderGlow(Backdrop::glows()[size_t(g)], Backdrop::kBlur, dpr);
            Backdrop::renderOverlay(QSize(int(1000 * dpr), int(680 * dpr)), dpr);
            costs.append(Bench::threadCpuMs() - t0);
        }
        std::printf("  glows and dot grid of the first frame: %.1f ms of processor time, median of 5\n", median(costs));
        return 0;
    }

    int qtArgc = 1;
    const Rendering::Probe probe = Rendering::start(qtArgc, argv);
    QApplication app(qtArgc, argv);
    DesktopSession::prepareApplication();
    Translations::install();
    DialogLook::apply();
    const QString choice = Rendering::choose(probe);
    Backdrop::prepareGlows(QGuiApplication::primaryScreen()->devicePixelRatio());
    QTemporaryDir dir;
    const QString ffmpeg = Tools::ffmpeg().value_or(QString());
    if (ffmpeg.isEmpty()) {
        std::fprintf(stderr, "ffmpeg not found\n");
        return 1;
    }
    const QStringList sources = Bench::makeSources(ffmpeg, dir.path(), jobCount, QStringLiteral("0.5"),
                                                   QStringLiteral("Clip %1.mkv"), 2);
    if (sources.isEmpty())
        return 1;

    Window w;
    if (!w.open())
        return 1;
    waitMs(2000);

    // Idle: shown, minimised, covered, shown again.
    const Idle shown = idleFor(w, seconds);
    w.window->showMinimized();
    const Idle minimised = idleFor(w, seconds);
    w.window->showNormal();
    QWindow cover;
    cover.setFlags(Qt::FramelessWindowHint);
    cover.setGeometry(w.window->geometry().adjusted(-20, -20, 20, 20));
    cover.show();
    const Idle covered = idleFor(w, seconds);
    cover.hide();
    const Idle shownAgain = idleFor(w, seconds);
    const auto idleLine = [&](const char *name, const Idle &idle) {
        std::printf("  idle %-12s %.2f %% of one core, %.3f of shown; %d frames in %d s; drift %s\n", name,
                    idle.percent, shown.percent > 0 ? idle.percent / shown.percent : 0.0, idle.frames, seconds,
                    idle.drifting ? "moving" : "resting");
    };
    idleLine("shown:", shown);
    idleLine("minimised:", minimised);
    idleLine("covered:", covered);
    idleLine("shown again:", shownAgain);
    std::fflush(stdout);

    // The batch: the same argument lists as the window gives ffmpeg, with the probe's facts.
    const Preset preset = w.queue->settings()->preset();
    QList<MediaInfo> infos;
    {
        QList<QUrl> urls;
        for (const QString &s : sources)
            urls.append(QUrl::fromLocalFile(s));
        w.queue->list()->add(urls);
        QElapsedTimer t;
        t.start();
        for (const auto &job : w.queue->list()->jobList()) {
            while (job->info().duration <= 0 && t.elapsed() < 120000)
                waitMs(10);
            infos.append(job->info());
        }
        const auto listed = w.queue->list()->jobList();
        for (const auto &job : listed)
            w.queue->list()->remove(job.get());
    }
    const auto script = [&](const QString &folder) {
        QDir().mkpath(folder);
        QByteArray text = "set -e\n";
        for (qsizetype i = 0; i < sources.size(); ++i) {
            const QString out = folder + "/" + QFileInfo(sources[i]).completeBaseName() + "." + preset.ext;
            text += Bench::commandLine(ffmpeg, ffmpegArguments(sources[i], out, preset, 0, infos.value(i)));
        }
        return text;
    };
    Bench::timeScript(script(dir.filePath("warm")).split('\n').mid(0, 2).join('\n') + "\n");
    const double s1 = Bench::timeScript(script(dir.filePath("s1")));
    const BatchFigures q1 = windowRound(w, sources, dir.filePath("q1"));
    const BatchFigures q2 = windowRound(w, sources, dir.filePath("q2"));
    const double s2 = Bench::timeScript(script(dir.filePath("s2")));
    if (s1 < 0 || s2 < 0 || q1.seconds < 0 || q2.seconds < 0)
        return 1;

    const double windowTime = q1.seconds + q2.seconds, scriptTime = s1 + s2;
    const double self = q1.selfCpu + q2.selfCpu, children = q1.childrenCpu + q2.childrenCpu;
    std::printf("  scene graph: %s; load average %s at the end\n", qPrintable(choice), Bench::loadAverage().constData());
    std::printf("  batch of %d clips (preset %s): script %.2f + %.2f s, window %.2f + %.2f s; "
                "ratio window/script %.3f (goal <= 1.05 on a quiet machine)\n",
                jobCount, qPrintable(preset.id), s1, s2, q1.seconds, q2.seconds, windowTime / scriptTime);
    std::printf("  sources not yet probed in the background when the batch started: %d + %d\n", q1.unprobed,
                q2.unprobed);
    std::printf("  the window's own CPU while converting: %.1f %% of one core (%.2f s), %.3f of its children's "
                "(%.2f s); %.1f frames a second\n",
                100.0 * self / windowTime, self, self / children, children, (q1.frames + q2.frames) / windowTime);
    return 0;
}
