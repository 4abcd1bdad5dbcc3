/*
 * Pins the theme's values and checks that QML sees the same ones. Each colour's channels must
 * match expected fractions, the three gradient stops and the radius must be as given, and white
 * tints must brighten the background in a set order. The opacity helper must keep the colour and
 * change only its alpha. The fonts the theme names must be installed, must cover Cyrillic and must
 * have a real face for every weight in use.
 */
#include "theme.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QtTest>

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    void colours_data();
    void colours();
    void gradient();
    void radius();
    void tintsGrowStrongerOverBase();
    void fontsRenderCyrillic_data();
    void fontsRenderCyrillic();
    void uiFontHasTheWeightsInUse_data();
    void uiFontHasTheWeightsInUse();
    void withOpacity();
};

void TestTheme::colours_data()
{
    QTest::addColumn<QString>("name");
    // actual is the value in C++; r, g, b and a are the expected channels as fractions of 1.
    QTest::addColumn<QColor>("actual");
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("g");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("a");

    // The first column must equal the singleton's property name, since colours() looks the
    // property up by it.
    QTest::newRow("bg") << "bg" << Theme::bg << 0.020 << 0.024 << 0.039 << 1.0;
    QTest::newRow("text") << "text" << Theme::text << 0.957 << 0.965 << 0.984 << 1.0;
    QTest::newRow("muted") << "muted" << Theme::muted << 0.604 << 0.639 << 0.718 << 1.0;
    QTest::newRow("mutedDim") << "mutedDim" << Theme::mutedDim << 0.420 << 0.447 << 0.525 << 1.0;
    QTest::newRow("cyan") << "cyan" << Theme::cyan << 0.204 << 0.824 << 1.000 << 1.0;
    QTest::newRow("blue") << "blue" << Theme::blue << 0.231 << 0.510 << 0.965 << 1.0;
    QTest::newRow("violet") << "violet" << Theme::violet << 0.604 << 0.482 << 1.000 << 1.0;
    QTest::newRow("green") << "green" << Theme::green << 0.239 << 0.863 << 0.518 << 1.0;
    QTest::newRow("red") << "red" << Theme::red << 1.000 << 0.416 << 0.416 << 1.0;
    QTest::newRow("line") << "line" << Theme::line << 1.0 << 1.0 << 1.0 << 0.09;
    QTest::newRow("lineStrong") << "lineStrong" << Theme::lineStrong << 1.0 << 1.0 << 1.0 << 0.16;
    QTest::newRow("card") << "card" << Theme::card << 1.0 << 1.0 << 1.0 << 0.024;
    QTest::newRow("cardHover") << "cardHover" << Theme::cardHover << 1.0 << 1.0 << 1.0 << 0.05;
    QTest::newRow("gradStart") << "gradStart" << Theme::grad[0] << 0.357 << 0.616 << 1.000 << 1.0;
    QTest::newRow("gradMiddle") << "gradMiddle" << Theme::grad[1] << 0.275 << 0.843 << 1.000 << 1.0;
    QTest::newRow("gradEnd") << "gradEnd" << Theme::grad[2] << 0.714 << 0.608 << 1.000 << 1.0;
}

void TestTheme::colours()
{
    QFETCH(QString, name);
    QFETCH(QColor, actual);
    QFETCH(double, r);
    QFETCH(double, g);
    QFETCH(double, b);
    QFETCH(double, a);

    // QColor keeps 16 bits per channel, so one step is 1/65535, about 0.0000153; the extra 1e-6
    // absorbs floating-point rounding.
    const double eps = 1.0 / 65535 + 1e-6; // the colour's own 16-bit precision
    QVERIFY2(qAbs(actual.redF() - r) <= eps, qPrintable(QString::number(actual.redF())));
    QVERIFY2(qAbs(actual.greenF() - g) <= eps, qPrintable(QString::number(actual.greenF())));
    QVERIFY2(qAbs(actual.blueF() - b) <= eps, qPrintable(QString::number(actual.blueF())));
    QVERIFY2(qAbs(actual.alphaF() - a) <= eps, qPrintable(QString::number(actual.alphaF())));

    // QML reads the very same value.
    ThemeSingleton qml;
    // The row name, as Latin-1, is the property name, and the colour must be equal exactly, not
    // merely close.
    QCOMPARE(qml.property(name.toLatin1()).value<QColor>(), actual);
}

void TestTheme::gradient()
{
    ThemeSingleton qml;
    // The stops arrive as a list of variants holding QColors, in the same order as Theme::grad.
    const QVariantList stops = qml.property("grad").toList();
    QCOMPARE(stops.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(stops.at(i).value<QColor>(), Theme::grad[size_t(i)]);
    // Its colours are its own, not the accents.
    QVERIFY(Theme::grad[1] != Theme::cyan);
}

void TestTheme::radius()
{
    QCOMPARE(Theme::radius, 14.0);
    ThemeSingleton qml;
    QCOMPARE(qml.property("radius").toReal(), 14.0);
}

void TestTheme::tintsGrowStrongerOverBase()
{
    // The red channel of a tint composited over bg, bg × (1 - a) + tint × a: card gives 0.020 ×
    // 0.976 + 0.024 ≈ 0.0435, and cardHover gives about 0.069.
    auto over = [](const QColor &tint) {
        const double a = tint.alphaF();
        return Theme::bg.redF() * (1 - a) + tint.redF() * a;
    };
    const double card = over(Theme::card), cardHover = over(Theme::cardHover), line = over(Theme::line),
                 lineStrong = over(Theme::lineStrong);
    // Red alone is enough here because every tint in the table is white; line comes to about 0.108
    // and lineStrong to about 0.177.
    QVERIFY(Theme::bg.redF() < card);
    QVERIFY(card < cardHover);
    QVERIFY(cardHover < line);
    QVERIFY(line < lineStrong);
}

void TestTheme::fontsRenderCyrillic_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("ui") << Theme::fontFamily;
    QTest::newRow("rounded") << Theme::roundedFamily;
    QTest::newRow("mono") << Theme::monoFamily;
}

void TestTheme::fontsRenderCyrillic()
{
    QFETCH(QString, family);
    // Checks that the family is installed before QFontInfo is asked, since otherwise it would
    // report some substitute family.
    QVERIFY2(QFontDatabase::families().contains(family), qPrintable(family + " is not installed"));
    QFont font(family);
    QCOMPARE(QFontInfo(font).family(), family);
    const QFontMetrics metrics(font);
    // Capitals, small letters and Ё/ё must all be in the font; a failure names the missing
    // character.
    for (QChar c : QStringLiteral("ФОРМАТ формат Ёё"))
        QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
}

void TestTheme::uiFontHasTheWeightsInUse_data()
{
    QTest::addColumn<int>("weight");
    QTest::newRow("light") << int(QFont::Light);
    QTest::newRow("regular") << int(QFont::Normal);
    QTest::newRow("medium") << int(QFont::Medium);
    QTest::newRow("semibold") << int(QFont::DemiBold);
    QTest::newRow("heavy") << int(QFont::ExtraBold);
}

void TestTheme::uiFontHasTheWeightsInUse()
{
    // Each weight is a face of its own, not the nearest one nor a synthesised bold.
    QFETCH(int, weight);
    QFont font(Theme::fontFamily);
    // The row's int is turned back into the QFont::Weight it was made from.
    font.setWeight(QFont::Weight(weight));
    const QFontInfo info(font);
    QCOMPARE(info.family(), Theme::fontFamily);
    QCOMPARE(int(info.weight()), weight);
}

void TestTheme::withOpacity()
{
    const QColor c = Theme::withOpacity(Theme::cyan, 0.35);
    // rgb() leaves out alpha, so this checks that the red, green and blue are unchanged.
    QCOMPARE(c.rgb(), Theme::cyan.rgb());
    // Alpha is compared within 1e-4 because it is stored at a finite precision.
    QVERIFY(qAbs(c.alphaF() - 0.35) < 1e-4);
    ThemeSingleton qml;
    // The singleton's alpha() must give the same colour as Theme::withOpacity for the same input.
    QCOMPARE(qml.alpha(Theme::violet, 0.22), Theme::withOpacity(Theme::violet, 0.22));
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
