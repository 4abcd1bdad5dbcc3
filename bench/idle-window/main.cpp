// Idle cost of the whole window as the app opens it: the same start-up choices as the app (the
// scene graph among them), the real window at 1000×680 with an empty list, settled for two
// seconds, then the process's CPU time (user + system) over 20 seconds of wall time, printed as
// a percentage of one core, with the frames drawn (the backdrop's drift), the resident memory at
// the end and whether a graphics driver was loaded into the process.
//   bench_idle_window [SECONDS]
// Force the OpenGL scene graph for comparison with QSG_RHI_BACKEND=opengl.

#include "dialoglook.h"
#include "rendering.h"
#include "translations.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Tarnel_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_EnginePlugin)

static double cpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// VmRSS of this process, in MB.
static double residentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Whether Mesa's drivers (the DRI driver, LLVM) are mapped into this process.
static bool driverMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = maps.readAll();
    return text.contains("libLLVM") || text.contains("_dri.so") || text.contains("libgallium");
}

int main(int argc, char *argv[])
{
    const Rendering::Probe probe = Rendering::start(argc, argv);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    Translations::install();
    DialogLook::apply();
    const QString choice = Rendering::choose(probe);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tarnel/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());

    double cpu0 = 0;
    QElapsedTimer wall;
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&] { ++frames; });

    QTimer::singleShot(2000, &app, [&] {
        cpu0 = cpuSeconds();
        frames = 0;
        wall.start();
        QTimer::singleShot(seconds * 1000, &app, [&] {
            const double cpu = cpuSeconds() - cpu0;
            const double elapsed = wall.elapsed() / 1000.0;
            const auto api = window->rendererInterface()->graphicsApi();
            std::printf("idle window %dx%d: %.2f %% of one core over %.1f s (%.2f s CPU, %d frames); "
                        "resident %.1f MB, graphics driver %s; %s; in use: %s\n",
                        window->width(), window->height(), 100.0 * cpu / elapsed, elapsed, cpu, frames,
                        residentMB(), driverMapped() ? "loaded" : "not loaded", qPrintable(choice),
                        api == QSGRendererInterface::Software ? "software" : "OpenGL (RHI)");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
    return app.exec();
}
