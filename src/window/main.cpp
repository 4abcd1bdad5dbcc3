#include <QApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

#include "desktopsession.h"
#include "dialoglook.h"
#include "rendering.h"
#include "termination.h"
#include "translations.h"

Q_IMPORT_QML_PLUGIN(Tarnel_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_EnginePlugin)

int main(int argc, char *argv[])
{
    // Before the application object: may ask OpenGL in a child process.
    const Rendering::Probe renderingProbe = Rendering::start(argc, argv);
    // A widgets application: the open panels are widget file dialogs.
    QApplication app(argc, argv);
    DesktopSession::prepareApplication();
    Translations::install();
    DialogLook::apply();
    Rendering::choose(renderingProbe);
    // Ended by the session: close as if the window had been closed, so a running conversion is
    // stopped and its unfinished output removed when the window's queue goes away.
    Termination::onSignal([] { QCoreApplication::quit(); });
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tarnel/App/Main.qml")));
    // Files named on the command line, dock progress, notices, no sleep during a batch.
    const auto desktop = DesktopSession::attach(engine, argc, argv);
    return app.exec();
}
