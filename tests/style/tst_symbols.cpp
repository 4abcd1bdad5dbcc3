/*
 * Checks the table of icon names. Every name the window uses must map to one character that the
 * icon font really contains, an unknown name must warn and fall back to a glyph that can be drawn,
 * the empty name must give nothing, and no name may appear twice. The QML singleton must answer
 * the same as Symbols.
 */
#include "symbols.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QtTest>

class TestSymbols : public QObject
{
    Q_OBJECT

private slots:
    void fontLoads();
    void everyUsedNameIsMapped_data();
    void everyUsedNameIsMapped();
    void unmappedNameIsReportedNotBlank();
    void emptyNameDrawsNothing();
    void tableHasNoDuplicates();
};

void TestSymbols::fontLoads()
{
    // QFontInfo reports the family that was actually matched, so equality means the icon font
    // itself is available rather than a substitute.
    QFont font(Symbols::fontFamily());
    QCOMPARE(QFontInfo(font).family(), Symbols::fontFamily());
}

void TestSymbols::everyUsedNameIsMapped_data()
{
    QTest::addColumn<QString>("name");
    // Every symbol the window names: preset icons, job states, buttons, notices.
    const char *names[] = {
        "car.fill", "radio.fill", "opticaldisc.fill", "iphone", "display",
        "arrow.down.right.and.arrow.up.left", "music.note", "waveform",
        "circle.dashed", "bolt.fill", "checkmark.circle.fill", "exclamationmark.circle.fill",
        "slash.circle", "xmark.circle.fill", "sparkle", "exclamationmark.triangle", "doc.on.doc",
        "arrow.down.doc", "folder", "plus", "checkmark.circle", "folder.badge.gearshape",
        "arrow.up.forward.app", "stop.fill", "eject",
    };
    for (const char *n : names)
        QTest::newRow(n) << QString::fromLatin1(n);
}

void TestSymbols::everyUsedNameIsMapped()
{
    QFETCH(QString, name);
    QVERIFY(Symbols::contains(name));
    const QString glyph = Symbols::glyph(name);
    // Each mapped symbol is a single UTF-16 unit, so glyph.at(0) is the whole symbol below.
    QCOMPARE(glyph.size(), 1);
    // The glyph exists in the icon font (it would otherwise draw as a box or from another font).
    const QFontMetrics metrics{QFont(Symbols::fontFamily())};
    // On failure the message gives the missing code point in hex.
    QVERIFY2(metrics.inFont(glyph.at(0)), qPrintable(QString::number(glyph.at(0).unicode(), 16)));
    QVERIFY(metrics.horizontalAdvance(glyph) > 0);
}

void TestSymbols::unmappedNameIsReportedNotBlank()
{
    QVERIFY(!Symbols::contains(u"tortoise.fill"));
    // The warning must name the missing symbol, and ignoreMessage fails the test if no such
    // warning arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("tortoise\\.fill"));
    const QString glyph = Symbols::glyph(u"tortoise.fill");
    // The fallback is still one character of the icon font, so an unknown name shows something
    // instead of a blank.
    QCOMPARE(glyph.size(), 1);
    QVERIFY(QFontMetrics(QFont(Symbols::fontFamily())).inFont(glyph.at(0)));

    // The singleton must agree with Symbols for both a missing and a known name.
    SymbolsSingleton qml;
    QVERIFY(!qml.contains(QStringLiteral("tortoise.fill")));
    QVERIFY(qml.contains(QStringLiteral("bolt.fill")));
    QCOMPARE(qml.glyph(QStringLiteral("bolt.fill")), Symbols::glyph(u"bolt.fill"));
}

void TestSymbols::emptyNameDrawsNothing()
{
    // The empty name gives an empty string, not the fallback glyph.
    QVERIFY(Symbols::glyph(u"").isEmpty());
}

void TestSymbols::tableHasNoDuplicates()
{
    const QStringList names = Symbols::names();
    // The set is as large as the list only if no name occurs twice.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
}

QTEST_MAIN(TestSymbols)
#include "tst_symbols.moc"
