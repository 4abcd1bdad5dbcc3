#include "rendering.h"

#include <QTest>

class TestRendering : public QObject
{
    Q_OBJECT

private slots:
    void softwareRasterisers_data()
    {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::newRow("softpipe") << QByteArray("softpipe") << true;
        QTest::newRow("swrast") << QByteArray("Mesa X11 swrast") << true;
        QTest::newRow("upper case") << QByteArray("LLVMPIPE (LLVM 16)") << true;
        QTest::newRow("Windows' own") << QByteArray("GDI Generic Software Rasterizer") << true;
        QTest::newRow("Intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        QTest::newRow("AMD") << QByteArray("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)") << false;
        QTest::newRow("NVIDIA") << QByteArray("NVIDIA GeForce GTX 1060/PCIe/SSE2") << false;
        QTest::newRow("virtual GPU") << QByteArray("virgl (Mesa)") << false;
        QTest::newRow("no context") << QByteArray() << false;
    }

    void softwareRasterisers()
    {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, software);
        QCOMPARE(Rendering::isSoftwareRasteriser(renderer), software);
    }

    void theUsersChoiceStands_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << false;
        QTest::newRow("QT_QUICK_BACKEND") << QByteArray("QT_QUICK_BACKEND") << QByteArray("software") << true;
        QTest::newRow("QSG_RHI_BACKEND") << QByteArray("QSG_RHI_BACKEND") << QByteArray("opengl") << true;
        QTest::newRow("set but empty") << QByteArray("QSG_RHI_BACKEND") << QByteArray("") << false;
    }

    void theUsersChoiceStands()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(bool, chosen);
        qunsetenv("QT_QUICK_BACKEND");
        qunsetenv("QSG_RHI_BACKEND");
        if (!variable.isEmpty())
            qputenv(variable.constData(), value);
        QCOMPARE(Rendering::userChoseBackend(), chosen);
        if (chosen)
            QCOMPARE(Rendering::choose(), QStringLiteral("scene graph: as set in the environment"));
        qunsetenv(variable.constData());
    }
};

QTEST_GUILESS_MAIN(TestRendering)
#include "tst_rendering.moc"
