// Buttons are reachable through accessibility: a Button role, the title as the name, and the
// press action clicks them (a disabled primary button ignores it).
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The style's QML module is a static plugin, so this import is what lets the snippets'
// Tarnel.Style import resolve.
Q_IMPORT_QML_PLUGIN(Tarnel_StylePlugin)

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void pressAction_data();
    void pressAction();
};

// Each row pairs a QML snippet with the number of clicked() signals that one press action must
// produce; the disabled row expects none.
void TestAccessibility::pressAction_data()
{
    QTest::addColumn<QByteArray>("qml");
    QTest::addColumn<int>("clicks");
    QTest::newRow("primary") << QByteArray("PrimaryButton { title: \"Конвертировать\" }") << 1;
    QTest::newRow("primary disabled")
        << QByteArray("PrimaryButton { title: \"Конвертировать\"; enabled: false }") << 0;
    QTest::newRow("ghost") << QByteArray("GhostButton { title: \"Конвертировать\"; systemImage: \"plus\" }") << 1;
}

void TestAccessibility::pressAction()
{
    QFETCH(QByteArray, qml);
    QFETCH(int, clicks);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // The two imports are prepended, so each row only has to name its button and properties.
    component.setData("import QtQuick\nimport Tarnel.Style\n" + qml, QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // Each row's root must be a button item for this cast to give the pointer that is parented and
    // spied on below.
    auto *button = qobject_cast<QQuickItem *>(object.get());

    QQuickWindow window;
    // The button goes into a shown, exposed window so that the query and the action work on an
    // item in a live scene.
    button->setParentItem(window.contentItem());
    window.resize(300, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QSignalSpy spy(button, SIGNAL(clicked()));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Конвертировать"));
    QAccessibleActionInterface *actions = iface->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The press goes through the accessibility action rather than a mouse event, and the spy
    // counts the clicks it caused.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(spy.count(), clicks);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
