// Drawing rules of the style that can be checked on plain images: shapes, borders, gradients,
// the blur, the dot grid, the glows and the drift curve.
#include "backdrop.h"
#include "blur.h"
#include "dotgrid.h"
#include "driftanimation.h"
#include "roundedshape.h"
#include "shapes.h"
#include "theme.h"

#include <QPainter>
#include <QtTest>

namespace {

// Sizes the shape to w by h and paints it once onto a fully transparent image, so any nonzero
// alpha in the result comes from the shape.
QImage paintShape(RoundedShape &shape, int w, int h)
{
    shape.setSize(QSizeF(w, h));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    shape.paint(&p);
    return img;
}

// True when every channel, alpha included, differs by at most tolerance: (10,20,30,255) and
// (13,18,30,255) are near at 4 but not at 2, since red differs by 3.
bool near(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace

// Each slot checks one drawing rule on an image or path built off screen; no window is shown.
class TestDrawing : public QObject
{
    Q_OBJECT

private slots:
    void continuousCorners();
    void capsuleWhenRadiusReachesHalf();
    void borderShowsOnlyItsInnerHalf();
    void gradientRunsLeadingToTrailing();
    void blurSpreadsAndKeepsTheAmount();
    void dotCounts_data();
    void dotCounts();
    void dotGridPixels();
    void dotGridTilesLikeItDraws();
    void dotGridCutsTheLastDotAtTheEdge();
    void emptyDotGrid();
    void glowImage();
    void glowOffsets();
    void driftCurve();
};

void TestDrawing::continuousCorners()
{
    const QRectF r(0, 0, 200, 100);
    const QPainterPath path = Shapes::continuousRect(r, 14);
    // The path fills the rectangle exactly: its bounds equal r, so the corner curves never bulge
    // past the edges.
    QCOMPARE(path.boundingRect(), r);
    QVERIFY(path.contains(QPointF(100, 50)));
    QVERIFY(path.contains(QPointF(0.5, 50)));   // straight edges reach the bounds
    QVERIFY(path.contains(QPointF(100, 0.5)));
    QVERIFY(!path.contains(QPointF(1.5, 1.5))); // corners are cut
    QVERIFY(!path.contains(QPointF(198.5, 98.5)));
    // The curve leaves the edge earlier than a circular corner of the same radius and eases in:
    // 9.38 along the edge it is 0.92 in, where the circle is only 0.78 in.
    QPainterPath circular;
    circular.addRoundedRect(r, 14, 14);
    QVERIFY(circular.contains(QPointF(9.38, 0.85)));
    QVERIFY(!path.contains(QPointF(9.38, 0.85)));
    QVERIFY(path.contains(QPointF(9.38, 1.0)));
    // Radius 0 gives square corners: a point 0.2 from the corner lies inside.
    QVERIFY(Shapes::continuousRect(r, 0).contains(QPointF(0.2, 0.2)));
}

// For a 120 by 40 rectangle any radius of at least 20 must give the capsule's outline. The left
// end is then a half circle about (20,20): (20,1) is 19 away and inside, (0.5,20) is 19.5 away and
// inside, (3,3) is about 24 away and outside.
void TestDrawing::capsuleWhenRadiusReachesHalf()
{
    const QRectF r(0, 0, 120, 40);
    const QPainterPath capsule = Shapes::capsule(r);
    for (qreal radius : {20.0, 30.0, 1000.0}) {
        const QPainterPath p = Shapes::continuousRect(r, radius);
        QCOMPARE(p.boundingRect(), capsule.boundingRect());
        QVERIFY(p.contains(QPointF(20, 1)));
        QVERIFY(!p.contains(QPointF(3, 3)));
        QVERIFY(p.contains(QPointF(0.5, 20)));
    }
    // setCapsule gives the same outline without any radius being set.
    RoundedShape shape;
    shape.setCapsule(true);
    shape.setSize(QSizeF(120, 40));
    QVERIFY(!shape.shapePath().contains(QPointF(3, 3)));
    QVERIFY(shape.shapePath().contains(QPointF(20, 1)));
}

void TestDrawing::borderShowsOnlyItsInnerHalf()
{
    RoundedShape shape;
    shape.setRadius(14);
    shape.setBorderColor(Qt::white);
    shape.setBorderWidth(1);
    QImage img = paintShape(shape, 200, 100);
    // Top edge, away from the corners: a 1-point stroke centred on the edge keeps 0.5 inside.
    const int edge = qAlpha(img.pixel(100, 0));
    // A pixel half covered by the stroke: 0.5 of 255 is about 128, and the window 100 to 160
    // leaves room for antialiasing.
    QVERIFY2(edge > 100 && edge < 160, qPrintable(QString::number(edge)));
    // Row 1 and the centre stay fully transparent: nothing of the stroke reaches past its first
    // pixel row, and only a border colour is given.
    QCOMPARE(qAlpha(img.pixel(100, 1)), 0);
    QCOMPARE(qAlpha(img.pixel(100, 50)), 0);
    // Left, right and bottom edges alike.
    QVERIFY(qAbs(qAlpha(img.pixel(0, 50)) - edge) <= 2);
    QVERIFY(qAbs(qAlpha(img.pixel(199, 50)) - edge) <= 2);
    QVERIFY(qAbs(qAlpha(img.pixel(100, 99)) - edge) <= 2);

    // At width 2 the inner half is exactly the first pixel row, so that row is fully opaque while
    // row 1 stays clear.
    shape.setBorderWidth(2);
    img = paintShape(shape, 200, 100);
    QCOMPARE(qAlpha(img.pixel(100, 0)), 255);
    QCOMPARE(qAlpha(img.pixel(100, 1)), 0);
}

// For a narrow, a wide and an odd width, the first, middle and last pixels must match the three
// stops within 4 per channel, so the gradient spans the whole width from left to right at any size
// (w / 2 is 450 for 901).
void TestDrawing::gradientRunsLeadingToTrailing()
{
    for (int w : {30, 300, 901}) {
        RoundedShape shape;
        shape.setGradient({QVariant::fromValue(Theme::grad[0]), QVariant::fromValue(Theme::grad[1]),
                           QVariant::fromValue(Theme::grad[2])});
        const QImage img = paintShape(shape, w, 6);
        QVERIFY(near(img.pixelColor(0, 3), Theme::grad[0], 4));
        QVERIFY(near(img.pixelColor(w / 2, 3), Theme::grad[1], 4));
        QVERIFY(near(img.pixelColor(w - 1, 3), Theme::grad[2], 4));
    }
}

// A 21 by 21 opaque square in a 121 by 121 image; the blur must move alpha outward without the
// total growing or shrinking by more than 2 percent.
void TestDrawing::blurSpreadsAndKeepsTheAmount()
{
    QImage img(121, 121, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The painter is scoped so that it has ended before the image is summed and blurred.
        QPainter p(&img);
        p.fillRect(QRect(50, 50, 21, 21), Qt::white);
    }
    auto total = [](const QImage &i) {
        qint64 sum = 0;
        for (int y = 0; y < i.height(); ++y)
            for (int x = 0; x < i.width(); ++x)
                sum += qAlpha(i.pixel(x, y));
        return sum;
    };
    const qint64 before = total(img);
    Blur::gaussian(img, 7);
    const qint64 after = total(img);
    // The square holds 21 × 21 × 255 = 112455 of alpha, so the total may drift by less than 2249.
    QVERIFY2(qAbs(after - before) < before / 50, qPrintable(QString("%1 %2").arg(before).arg(after)));
    QVERIFY(qAlpha(img.pixel(60, 60)) < 255);                 // softened inside
    QVERIFY(qAlpha(img.pixel(60, 40)) > 0);                   // spread outside
    // x = 40 and x = 80 are each 10 pixels outside the square's left and right columns (50 and
    // 70), so equal alpha there shows the spread is symmetric.
    QCOMPARE(qAlpha(img.pixel(40, 60)), qAlpha(img.pixel(80, 60))); // symmetric
    QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
    // The spread for radius 60 is expected to be 90, one and a half times the radius.
    QCOMPARE(Blur::spreadForRadius(60), 90);
}

// The expected counts are those of dots every 9 from 0 that start before the length: 620 has
// starts 0 to 612, which is 69; 892 still has a start at 891, giving 100; 891 ends at 882, giving
// 99; 1 has only the dot at 0; 0 and negative lengths have none.
void TestDrawing::dotCounts_data()
{
    QTest::addColumn<qreal>("length");
    QTest::addColumn<int>("count");
    QTest::newRow("900") << 900.0 << 100;
    QTest::newRow("620") << 620.0 << 69;
    QTest::newRow("892 keeps x = 891") << 892.0 << 100;
    QTest::newRow("891 stops at 882") << 891.0 << 99;
    QTest::newRow("1") << 1.0 << 1;
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("negative") << -5.0 << 0;
}

void TestDrawing::dotCounts()
{
    QFETCH(qreal, length);
    QFETCH(int, count);
    QCOMPARE(DotGrid::countFor(length), count);
}

void TestDrawing::dotGridPixels()
{
    QImage img(900, 620, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        DotGrid::paint(&p, img.size());
    }
    // Dots 2.8 across at 0, 9, 18, …: each dot begins at a multiple of 9 and covers no more than
    // the first three pixels of its cell. Count the dots along the first row and column.
    auto countStarts = [&](bool alongX) {
        // Scans pixel row 1 (or column 1) and counts rises above alpha 60. It returns minus the
        // index at the first rise off a multiple of 9, or at the first ink in a cell's pixels 3 to
        // 8, so a wrong grid shows as a negative count that names where it went wrong.
        int starts = 0;
        const int n = alongX ? img.width() : img.height();
        int prev = 0;
        for (int i = 0; i < n; ++i) {
            const int a = alongX ? qAlpha(img.pixel(i, 1)) : qAlpha(img.pixel(1, i));
            if (a > 60 && prev <= 60) {
                if (i % 9 != 0)
                    return -i;
                ++starts;
            }
            if (i % 9 >= 3 && a != 0)
                return -i;
            prev = a;
        }
        return starts;
    };
    QCOMPARE(countStarts(true), 100);
    QCOMPARE(countStarts(false), 69);
    // Black at 0.55 in the dot's middle.
    const QColor middle = QColor::fromRgba(img.pixel(9 * 50 + 1, 9 * 30 + 1));
    QCOMPARE(middle.red(), 0);
    // 0.55 of 255 is about 140; the tolerance of 6 allows for coverage at the dot's edge.
    QVERIFY(qAbs(middle.alpha() - 140) <= 6);
    // Nothing beyond the 69th row: the last row starts at 612.
    QVERIFY(qAlpha(img.pixel(1, 613)) > 0);
}

void TestDrawing::dotGridTilesLikeItDraws()
{
    // For each size, render at scale 1 must equal paint pixel for pixel, including the width 892
    // whose last dot is cut by the edge.
    for (const QSize size : {QSize(900, 620), QSize(892, 31), QSize(1000, 680)}) {
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter p(&drawn);
            DotGrid::paint(&p, size);
        }
        QCOMPARE(DotGrid::render(size, 1.0), drawn);
    }
    // At two pixels per point the grid keeps its pitch in points.
    const QImage hidpi = DotGrid::render(QSize(180, 40), 2.0);
    QVERIFY(qAlpha(hidpi.pixel(18 + 2, 2)) > 100);
    QCOMPARE(qAlpha(hidpi.pixel(18 + 8, 2)), 0);
}

void TestDrawing::dotGridCutsTheLastDotAtTheEdge()
{
    QImage img(892, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        DotGrid::paint(&p, img.size());
    }
    // 892 wide: the dot at 891 starts in the last pixel column, and column 890 lies in the gap
    // after the dot at 882, which ends near 884.8.
    QVERIFY(qAlpha(img.pixel(891, 1)) > 100); // the dot at x = 891 shows its first column only
    QCOMPARE(qAlpha(img.pixel(890, 1)), 0);
}

void TestDrawing::emptyDotGrid()
{
    QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // Zero-height, zero-width and negative sizes must draw nothing, so all 100 pixels stay at
    // alpha 0.
    DotGrid::paint(&p, QSizeF(10, 0));
    DotGrid::paint(&p, QSizeF(0, 10));
    DotGrid::paint(&p, QSizeF(-3, -3));
    // The painter ends before the pixels are read back.
    p.end();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            QCOMPARE(qAlpha(img.pixel(x, y)), 0);
}

void TestDrawing::glowImage()
{
    const auto &glows = Backdrop::glows();
    // The three glows have fixed diameters, and each colour is an accent at its own opacity.
    QCOMPARE(glows[0].diameter, 520.0);
    QCOMPARE(glows[1].diameter, 460.0);
    QCOMPARE(glows[2].diameter, 560.0);
    QCOMPARE(glows[0].color, Theme::withOpacity(Theme::blue, 0.30));
    QCOMPARE(glows[1].color, Theme::withOpacity(Theme::cyan, 0.20));
    QCOMPARE(glows[2].color, Theme::withOpacity(Theme::violet, 0.22));

    const QImage img = Backdrop::renderGlow(glows[0], Backdrop::kBlur);
    // The image is the diameter plus 90 of padding on each side: 520 + 180 = 700, and it is
    // square.
    QCOMPARE(img.width(), 520 + 2 * 90);
    QCOMPARE(img.height(), img.width());
    const QColor centre = QColor::fromRgba(img.pixel(img.width() / 2, img.height() / 2));
    // Strongest at the centre, close to the glow's own opacity; nothing at the image's edge.
    QVERIFY2(centre.alpha() > 0.30 * 255 * 0.7 && centre.alpha() <= 0.30 * 255 + 1,
             qPrintable(QString::number(centre.alpha())));
    QCOMPARE(qAlpha(img.pixel(0, img.height() / 2)), 0);
    // The blur spreads beyond the circle's rim.
    QVERIFY(qAlpha(img.pixel(90 - 10, img.height() / 2)) > 0);
    QVERIFY(qAlpha(img.pixel(90 + 60, img.height() / 2)) < qAlpha(img.pixel(90 + 160, img.height() / 2)));
}

void TestDrawing::glowOffsets()
{
    // offsetAt(i, t) gives glow i's offset at drift progress t. At t = 0 and t = 1 it gives the
    // two end positions; glow 0 at t = 0.5 lies midway: (-170 - 110) / 2 = -140 and (-190 - 150) /
    // 2 = -170.
    QCOMPARE(Backdrop::offsetAt(0, 0), QPointF(-170, -190));
    QCOMPARE(Backdrop::offsetAt(1, 0), QPointF(260, -120));
    QCOMPARE(Backdrop::offsetAt(2, 0), QPointF(100, 330));
    QCOMPARE(Backdrop::offsetAt(0, 1), QPointF(-110, -150));
    QCOMPARE(Backdrop::offsetAt(1, 1), QPointF(210, -60));
    QCOMPARE(Backdrop::offsetAt(2, 1), QPointF(140, 280));
    QCOMPARE(Backdrop::offsetAt(0, 0.5), QPointF(-140, -170));
}

void TestDrawing::driftCurve()
{
    // One leg lasts 26000 ms: progress goes from 0 to 1 over the first leg and back over the
    // second, so 2 × leg gives 0 and 3 × leg gives 1 again.
    const int leg = 26000;
    QCOMPARE(DriftAnimation::progressAt(0, leg), 0.0);
    QVERIFY(qAbs(DriftAnimation::progressAt(leg, leg) - 1) < 1e-6);
    QVERIFY(qAbs(DriftAnimation::progressAt(2 * leg, leg)) < 1e-6);
    QVERIFY(qAbs(DriftAnimation::progressAt(3 * leg, leg) - 1) < 1e-6);
    QVERIFY(qAbs(DriftAnimation::progressAt(leg / 2, leg) - 0.5) < 1e-3);
    // Ease in and out: slow at both ends, symmetric about the middle, and back the same way.
    const qreal early = DriftAnimation::progressAt(leg / 4, leg);
    QVERIFY2(early < 0.2, qPrintable(QString::number(early)));
    // Three quarters of the way equals 1 minus the value at one quarter, and the way back at leg +
    // leg / 4 retraces the outward value at three quarters.
    QVERIFY(qAbs(DriftAnimation::progressAt(3 * leg / 4, leg) - (1 - early)) < 1e-3);
    QVERIFY(qAbs(DriftAnimation::progressAt(leg + leg / 4, leg) - (1 - early)) < 1e-3);
    qreal last = 0;
    // Sampled every 500 ms, the outward leg never goes back; the 1e-9 allows for rounding.
    for (int t = 0; t <= leg; t += 500) {
        const qreal p = DriftAnimation::progressAt(t, leg);
        QVERIFY(p >= last - 1e-9);
        last = p;
    }
}

QTEST_MAIN(TestDrawing)
#include "tst_drawing.moc"
