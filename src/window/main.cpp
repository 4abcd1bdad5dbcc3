#include <QApplication>
#include <QQmlApplicationEngine>
#include <QScreen>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include "applicationservice.h"
#include "backdrop.h"
#include "batchmode.h"
#include "commandline.h"
#include "conversionqueue.h"
#include "desktoparguments.h"
#include "desktopsession.h"
#include "dialoglook.h"
#include "launchfeedback.h"
#include "rememberedchoices.h"
#include "rendering.h"
#include "scheduling.h"
#include "termination.h"
#include "translations.h"

#include <cstdio>
#include <optional>

Q_IMPORT_QML_PLUGIN(Tarnel_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_EnginePlugin)

namespace {

DesktopArguments::Result readArguments(const QList<QByteArray> &arguments)
{
    DesktopArguments::Result items = DesktopArguments::read(arguments);
    for (const QString &line : items.warnings)
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return items;
}

// No display to open a window on: the items can still go to the window open in this session.
int handOverWithoutWindow(int argc, char *argv[], const QList<QByteArray> &arguments)
{
    QCoreApplication app(argc, argv);
    const DesktopArguments::Result items = readArguments(arguments);
    ApplicationService service;
    if (service.handOver(items.items) == ApplicationService::Start::HandedOver)
        return 0;
    std::fprintf(stderr, "tarnel: нет дисплея, на котором открыть окно\n");
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The launch's startup id and activation token, before the application object takes them
    // out of the environment.
    LaunchFeedback::capture();
    // --help, --version, --list-presets and a mistyped option are answered before anything needs
    // a display; a batch converts with a core application alone (no display, no session bus).
    const CommandLine::Parsed command = CommandLine::parse(argc, argv);
    if (command.action == CommandLine::Action::Batch)
        return BatchMode::run(argc, argv, command);
    if (command.action != CommandLine::Action::Run)
        return CommandLine::answer(command);

    // Qt's own options are not read from the command line (every argument there is a file).
    int qtArgc = 1;
    if (!ApplicationService::canShowWindow())
        return handOverWithoutWindow(qtArgc, argv, command.items);
    // Before the application object: may ask OpenGL in a child process.
    const Rendering::Probe renderingProbe = Rendering::start(qtArgc, argv);
    // A widgets application: the open panels are widget file dialogs.
    QApplication app(qtArgc, argv);
    // One window per session: a second start hands its files to the window that is open. Only
    // then are the arguments read here, before any window: a first start reads them after its
    // window is up, on a volume thread (a file on a share that stopped answering must not keep the
    // window from appearing).
    std::optional<DesktopArguments::Result> items;
    ApplicationService service;
    const auto handed = service.start([&] {
        items = readArguments(command.items);
        return items->items;
    });
    if (handed == ApplicationService::Start::HandedOver)
        return 0;
    // The backdrop's glows are the costliest pixels of the first frame: made on worker threads
    // while the window is loaded.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        Backdrop::prepareGlows(screen->devicePixelRatio());
    DesktopSession::prepareApplication();
    // The time of the user's last click, handed on when another program is asked to show
    // something (the file manager).
    LaunchFeedback::trackUserTime(&app);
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
    // The preset, track choice and output folder of the last launch, kept from now on.
    RememberedChoices remembered(*queue.settings());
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
    // The window's size too (never under its minimum).
    if (const QSize kept = remembered.windowSize(); kept.isValid())
        window->resize(kept.expandedTo(window->minimumSize()));
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &remembered,
                     [&remembered, window] { remembered.keepWindowSize(window->size()); });
    // Files named on the command line or by later starts, dock progress, notices, no sleep
    // during a batch.
    DesktopSession desktop(&queue, window);
    if (items) {
        desktop.open(items->items);
    } else if (!command.items.isEmpty()) {
        Scheduling::answerOnVolume(
            &desktop, [arguments = command.items] { return readArguments(arguments); },
            [&desktop](const DesktopArguments::Result &read) { desktop.open(read.items); });
    }
    desktop.serve(service);
    // The launch feedback of this start ends as the window shows (Qt ends it too when it saw
    // the id; a second "remove" is harmless).
    if (const QVariantMap launch = LaunchFeedback::launchData(); !launch.isEmpty())
        LaunchFeedback::activate(window, launch);
    return app.exec();
}
