// Shows every style control over the backdrop.
//   tarnel_gallery [--hover OBJECTNAME]
// --hover moves the pointer onto the named item once the window is shown, to look at hover states.

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

// Registers the statically linked style plugin so that its QML types can be found.
Q_IMPORT_QML_PLUGIN(Tarnel_StylePlugin)

static QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    // Searches depth-first in child order, checking the root itself first, and returns the first
    // match or null.
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption hover("hover", "Move the pointer onto the item with this object name.", "name");
    parser.addOption(hover);
    parser.addHelpOption();
    parser.process(app);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The exit is queued, so it takes effect once the event loop runs, with exit code 1.
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tarnel/Gallery/Gallery.qml")));
    // A failed load leaves no root objects, and the event loop has not started yet, so the
    // function returns directly.
    if (engine.rootObjects().isEmpty())
        return 1;

    if (parser.isSet(hover)) {
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        const QString name = parser.value(hover);
        // The window is the context object, so the callback is dropped if the window is destroyed
        // before 500 ms have passed.
        QTimer::singleShot(500, window, [window, name] {
            auto *item = findItem(window->contentItem(), name);
            if (!item) {
                qWarning("gallery: no item named %s", qPrintable(name));
                return;
            }
            const QPointF local(item->width() / 2, item->height() / 2);
            const QPointF scene = item->mapToScene(local);
            // A move with no buttons pressed, at the item's centre, is sent synchronously to the
            // window and is delivered as a hover.
            QMouseEvent move(QEvent::MouseMove, scene, scene, window->mapToGlobal(scene),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &move);
        });
    }
    return app.exec();
}
