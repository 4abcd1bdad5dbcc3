#include "fixture.h"
#include "translations.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Tarnel_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Tarnel_EnginePlugin)

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        m_fixture = new Fixture(this);
        m_fixture->installTools();
        Translations::installAppCatalogue();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        qmlRegisterSingletonInstance("Tarnel.Testing", 1, 0, "Fixture", m_fixture);
    }

private:
    Fixture *m_fixture = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(window_qml, Setup)

#include "qml_setup.moc"
