#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "about.h"
#include "tools.h"

// «О программе»: the tools' versions read from their own output, found off the main thread, and
// the shortcuts and log categories it lists are the ones the README and the manual pages list.
class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        Tools::setSearchPathsForTesting({});
        Tools::setShellForTesting({});
    }

    void toolVersion_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("version");
        QTest::newRow("debian ffmpeg")
            << QByteArray("ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers\nbuilt with gcc 12\n")
            << "5.1.9-0+deb12u1";
        QTest::newRow("ffprobe") << QByteArray("ffprobe version 6.1.1 Copyright (c) 2007-2023\n") << "6.1.1";
        QTest::newRow("git build") << QByteArray("ffmpeg version N-113-gabc123 Copyright\n") << "N-113-gabc123";
        QTest::newRow("one line, no newline") << QByteArray("ffmpeg version 7.0") << "7.0";
        QTest::newRow("not a version line") << QByteArray("Usage: ffmpeg [options]\nffmpeg version 5\n") << QString();
        QTest::newRow("version word only") << QByteArray("ffmpeg version \n") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void toolVersion()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, version);
        const std::optional<QString> found = About::toolVersion(output);
        QCOMPARE(found.value_or(QString()), version);
        QCOMPARE(found.has_value(), !version.isEmpty());
    }

    void toolLine()
    {
        QCOMPARE(About::toolLine(std::nullopt, std::nullopt), QStringLiteral("не найден"));
        QCOMPARE(About::toolLine(QStringLiteral("/usr/bin/ffmpeg"), QStringLiteral("5.1.9")),
                 QStringLiteral("/usr/bin/ffmpeg, версия 5.1.9"));
        QCOMPARE(About::toolLine(QStringLiteral("/opt/ff/ffmpeg"), std::nullopt),
                 QStringLiteral("/opt/ff/ffmpeg (версия не определена)"));
    }

    // The real tools of this machine, found and asked in the background.
    void realToolsFound()
    {
        const std::optional<QString> ffmpeg = Tools::ffmpeg();
        if (!ffmpeg)
            QSKIP("no ffmpeg on this machine");
        About about;
        QSignalSpy changed(&about, &About::toolsChanged);
        about.refresh();
        QVERIFY(about.searching());
        about.refresh(); // answered by the search under way
        QTRY_VERIFY_WITH_TIMEOUT(!about.searching(), 90000);
        QCOMPARE(changed.size(), 1);
        QVERIFY2(about.ffmpegText().startsWith(*ffmpeg + QStringLiteral(", версия ")), qPrintable(about.ffmpegText()));
        QVERIFY2(about.ffprobeText().contains(QStringLiteral("ffprobe, версия ")), qPrintable(about.ffprobeText()));
    }

    // A folder with a stand-in ffmpeg that prints no version, and no ffprobe anywhere.
    void standInsAndMissing()
    {
        QTemporaryDir dir;
        QFile script(dir.filePath(QStringLiteral("ffmpeg")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho 'something else'\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        Tools::setSearchPathsForTesting({dir.path()});
        Tools::setShellForTesting(QStringLiteral("/bin/false"));
        About about;
        about.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!about.searching(), 90000);
        QCOMPARE(about.ffmpegText(), dir.filePath(QStringLiteral("ffmpeg")) + QStringLiteral(" (версия не определена)"));
        QCOMPARE(about.ffprobeText(), QStringLiteral("не найден"));
    }

    // Every shortcut and log category the view lists is also in the README and both manual
    // pages; the manual pages have an ENVIRONMENT section naming QT_LOGGING_RULES.
    void documentsListTheSame_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("environmentHeading");
        QTest::newRow("README") << "README.md" << QString();
        QTest::newRow("man") << "packaging/tarnel.1" << ".SH ENVIRONMENT";
        QTest::newRow("man ru") << "packaging/tarnel.ru.1" << ".SH ОКРУЖЕНИЕ";
    }
    void documentsListTheSame()
    {
        QFETCH(QString, file);
        QFETCH(QString, environmentHeading);
        QFile f(QStringLiteral(TARNEL_SOURCE_DIR "/") + file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The manual's font escapes and hyphens out of the way: "\fBCtrl+Shift+O\fR", "tarnel\-run".
        QString text = QString::fromUtf8(f.readAll());
        text.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]"))).replace(QStringLiteral("\\-"), QStringLiteral("-"));
        for (const About::Entry &entry : About::shortcutTable())
            QVERIFY2(text.contains(QString::fromUtf8(entry.key)), entry.key);
        for (const About::Entry &entry : About::logCategoryTable())
            QVERIFY2(text.contains(QString::fromUtf8(entry.key)), entry.key);
        if (!environmentHeading.isEmpty()) {
            const qsizetype at = text.indexOf(environmentHeading);
            QVERIFY2(at >= 0, qPrintable(environmentHeading));
            QVERIFY(text.indexOf(QStringLiteral("QT_LOGGING_RULES"), at) > at);
        }
    }
};

QTEST_GUILESS_MAIN(TestAbout)
#include "tst_about.moc"
