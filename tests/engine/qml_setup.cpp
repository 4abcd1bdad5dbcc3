/*
 * Entry point of the engine_qml QuickTest suite. The engine's QML module is imported from a static
 * plugin; once the QML engine exists, Setup adds the qrc import path and registers one Naming
 * object as the Tarnel.Testing singleton, so QML tests can ask which output path a job would get
 * under the queue's current settings.
 */
#include "conversionqueue.h"
#include "nativeurl.h"

#include <QQmlEngine>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Tarnel_EnginePlugin)

// Where a job's output would go if its conversion started now, asked of output naming directly.
class Naming : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Takes the preset and output folder the queue holds at the moment of the call; the byte path
    // naming decides becomes a URL again.
    Q_INVOKABLE QUrl destination(ConversionQueue *queue, Job *job) const
    {
        const Preset preset = queue->settings()->preset();
        return NativeUrl::fromPath(queue->list()
                                       ->naming()
                                       .decide(job->nativePath(), preset.id, preset.ext,
                                               queue->settings()->outputDirectoryPath())
                                       .path);
    }
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Parented to the engine, so it is deleted with it.
        qmlRegisterSingletonInstance("Tarnel.Testing", 1, 0, "Naming", new Naming(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(engine_qml, Setup)

#include "qml_setup.moc"
