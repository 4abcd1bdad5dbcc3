// Idle cost of the window backdrop: opens the backdrop-only window at 1000×680, lets it settle,
// then measures the process's CPU time (user + system) over 20 seconds of wall time and prints it
// as a percentage of one core. Also prints how far the glows drifted, to show they moved.
//   bench_idle_cpu [SECONDS]

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Tarnel_StylePlugin)

static double cpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tarnel/Bench/IdleCpu/IdleWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    QObject *root = engine.rootObjects().first();
    auto *backdrop = root->property("backdrop").value<QObject *>();

    double cpu0 = 0;
    qreal progress0 = 0;
    QElapsedTimer wall;
    int frames = 0;
    QObject::connect(qobject_cast<QQuickWindow *>(root), &QQuickWindow::frameSwapped, &app, [&] { ++frames; });

    // Settle for two seconds (first frame, glow images), then measure.
    QTimer::singleShot(2000, &app, [&] {
        cpu0 = cpuSeconds();
        progress0 = backdrop->property("progress").toReal();
        frames = 0;
        wall.start();
        QTimer::singleShot(seconds * 1000, &app, [&] {
            const double cpu = cpuSeconds() - cpu0;
            const double elapsed = wall.elapsed() / 1000.0;
            const qreal progress1 = backdrop->property("progress").toReal();
            const QPointF offset = backdrop->property("glow1Offset").toPointF();
            std::printf("idle backdrop window 1000x680: %.1f %% of one core over %.1f s "
                        "(%.2f s CPU, %d frames, drift progress %.3f -> %.3f, blue glow at %.1f,%.1f)\n",
                        100.0 * cpu / elapsed, elapsed, cpu, frames, progress0, progress1, offset.x(),
                        offset.y());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
    return app.exec();
}
