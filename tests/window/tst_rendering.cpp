/*
 * Tests Rendering's choice of a Qt Quick scene graph backend through small pure pieces: a check of
 * a renderer string for software rasterisers, whether the user set a backend in the environment, a
 * hint made from the environment and a description of the machine, and that description read from
 * a folder of device nodes. No graphics context is created; choose() is given a ready Probe. Each
 * slot clears the environment variables it depends on before setting its own, so neither the shell
 * the tests run in nor an earlier row can decide a result.
 */
#include "rendering.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestRendering : public QObject
{
    Q_OBJECT

private slots:
    // Matching works on substrings in any case: "llvmpipe" anywhere counts, even upper case. The
    // AMD row contains "LLVM 15.0.6" but is hardware, so matching on "LLVM" alone would be wrong.
    // An empty string, meaning no context, is not software.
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
        // A variable set to an empty value counts as no choice, the same as an unset one.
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
        // Both are cleared first so that a value from the shell running the tests, or from the
        // previous row, cannot decide the result.
        qunsetenv("QT_QUICK_BACKEND");
        qunsetenv("QSG_RHI_BACKEND");
        if (!variable.isEmpty())
            qputenv(variable.constData(), value);
        QCOMPARE(Rendering::userChoseBackend(), chosen);
        // With a render node present, hint() gives UserChoice exactly when a backend was set: the
        // environment outranks the device facts.
        QCOMPARE(Rendering::hint({true, false}) == Rendering::Hint::UserChoice, chosen);
        if (chosen)
            QCOMPARE(Rendering::choose(Rendering::Probe{Rendering::Hint::UserChoice}),
                     QStringLiteral("scene graph: as set in the environment"));
        qunsetenv(variable.constData());
    }

    // What the environment and the device nodes settle without any driver.
    void hintWithoutDriver_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("renderNode");
        QTest::addColumn<bool>("nvidia");
        QTest::addColumn<int>("expected");
        // Hints are kept as int so the rows can hold them in a plain int column.
        const int software = int(Rendering::Hint::Software), ask = int(Rendering::Hint::Ask);
        // With neither a render node nor an NVIDIA device, software is settled without asking any
        // driver; either one of them leaves Ask.
        QTest::newRow("no GPU device") << QByteArray() << QByteArray() << false << false << software;
        QTest::newRow("render node") << QByteArray() << QByteArray() << true << false << ask;
        QTest::newRow("NVIDIA without render node") << QByteArray() << QByteArray() << false << true << ask;
        // LIBGL_ALWAYS_SOFTWARE forces software only when its value is true: "1" does, "0" leaves
        // Ask. GALLIUM_DRIVER forces software only when it names llvmpipe, not a GPU driver such
        // as radeonsi.
        QTest::newRow("Mesa told software") << QByteArray("LIBGL_ALWAYS_SOFTWARE") << QByteArray("1") << true << false
                                            << software;
        QTest::newRow("told software, false") << QByteArray("LIBGL_ALWAYS_SOFTWARE") << QByteArray("0") << true
                                              << false << ask;
        QTest::newRow("llvmpipe asked for") << QByteArray("GALLIUM_DRIVER") << QByteArray("llvmpipe") << true << false
                                            << software;
        QTest::newRow("a GPU driver asked for") << QByteArray("GALLIUM_DRIVER") << QByteArray("radeonsi") << true
                                                << false << ask;
    }

    void hintWithoutDriver()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(bool, renderNode);
        QFETCH(bool, nvidia);
        QFETCH(int, expected);
        // All four are cleared; otherwise a QT_QUICK_BACKEND inherited from the shell would turn
        // every row into UserChoice.
        for (const char *name : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER"})
            qunsetenv(name);
        if (!variable.isEmpty())
            qputenv(variable.constData(), value);
        QCOMPARE(int(Rendering::hint({renderNode, nvidia})), expected);
        if (!variable.isEmpty())
            qunsetenv(variable.constData());
    }

    // machine() takes the folder to use as the device root. An empty folder with no dri subfolder
    // gives false rather than an error, dri/card0 alone is still not a render node, and adding
    // dri/renderD128 makes it one. None of the files made here marks NVIDIA.
    void deviceNodes()
    {
        QTemporaryDir dev;
        QCOMPARE(Rendering::machine(dev.path()).renderNode, false);
        QVERIFY(QDir(dev.path()).mkpath(QStringLiteral("dri")));
        QFile card(dev.filePath(QStringLiteral("dri/card0")));
        QVERIFY(card.open(QIODevice::WriteOnly));
        card.close();
        QCOMPARE(Rendering::machine(dev.path()).renderNode, false);
        QFile node(dev.filePath(QStringLiteral("dri/renderD128")));
        QVERIFY(node.open(QIODevice::WriteOnly));
        node.close();
        QCOMPARE(Rendering::machine(dev.path()).renderNode, true);
        QCOMPARE(Rendering::machine(dev.path()).nvidia, false);
    }
};

// GUI-less: nothing here creates a window or a graphics context.
QTEST_GUILESS_MAIN(TestRendering)
#include "tst_rendering.moc"
