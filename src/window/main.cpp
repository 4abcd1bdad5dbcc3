#include <QApplication>
#include <QQmlApplicationEngine>
#include <QScreen>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include "applicationservice.h"
#include "backdrop.h"
#include "commandline.h"
#include "conversionqueue.h"
#include "desktoparguments.h"
#include "desktopsession.h"
#include "dialoglook.h"
#include "rendering.h"
#include "termination.h"
#include "translations.h"

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Tarnel_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_EnginePlugin)

int main(int argc, char *argv[])
{
    // --help, --version and a mistyped option are answered before anything needs a display.
    const CommandLine::Parsed command = CommandLine::parse(argc, argv);
    if (command.action != CommandLine::Action::Run)
        return CommandLine::answer(command);
    const DesktopArguments::Result items = DesktopArguments::read(command.items);
    for (const QString &line : items.warnings)
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());

    // Qt's own options are not read from the command line (every argument there is a file).
    int qtArgc = 1;
    // Before the application object: may ask OpenGL in a child process.
    const Rendering::Probe renderingProbe = Rendering::start(qtArgc, argv);
    // A widgets application: the open panels are widget file dialogs.
    QApplication app(qtArgc, argv);
    // One window per session: a second start hands its files to the window that is open.
    ApplicationService service;
    if (service.start(items.items) == ApplicationService::Start::HandedOver)
        return 0;
    // The backdrop's glows are the costliest pixels of the first frame: made on worker threads
    // while the window is loaded.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        Backdrop::prepareGlows(screen->devicePixelRatio());
    DesktopSession::prepareApplication();
    Translations::install();
    DialogLook::apply();
    Rendering::choose(renderingProbe);
    // Ended by the session: close as if the window had been closed, so a running conversion is
    // stopped and its unfinished output removed when the window's queue goes away. Nobody is
    // there to answer the window's question, so it is not asked.
    QPointer<QWindow> mainWindow;
    Termination::onSignal([&mainWindow] {
        if (mainWindow)
            mainWindow->setProperty("sessionEnding", true);
        QCoreApplication::quit();
    });
    // The window's engine, made here and handed to the window; it goes after the window, and
    // with it a running conversion is stopped and its unfinished output removed.
    ConversionQueue queue;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.setInitialProperties({{QStringLiteral("queue"), QVariant::fromValue(&queue)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tarnel/App/Main.qml")));
    const QList<QObject *> roots = engine.rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QWindow *>(roots.first());
    if (!window)
        return 1;
    mainWindow = window;
    // Files named on the command line or by later starts, dock progress, notices, no sleep
    // during a batch.
    DesktopSession desktop(&queue, window);
    desktop.open(items.items);
    desktop.serve(service);
    return app.exec();
}
