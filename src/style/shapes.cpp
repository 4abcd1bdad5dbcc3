/*
 * Builds rounded-rectangle outlines as painter paths. continuousRect compares the radius with half
 * the shorter side to choose one of four outlines: a plain rectangle, a capsule, the
 * curvature-smooth corners traced by continuousCorners, or ordinary circular corners when a smooth
 * corner would not fit.
 */
#include "shapes.h"

#include <algorithm>

namespace {

// Continuous corner: each corner starts 1.528665 radii before the corner point and joins the
// edges with three cubic segments whose curvature rises and falls smoothly.
constexpr qreal kReach = 1.528665;

void continuousCorners(QPainterPath &p, const QRectF &r, qreal rad)
{
    const qreal l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    // Mirrors (sx, sy) of the top-right corner's curve, walked clockwise.
    p.moveTo(l + kReach * rad, t);
    // Each straight edge stops kReach * rad short of its corner. For rad 10 the top edge runs from
    // l + 15.29 to rt - 15.29, and the three cubics then carry it onto the next edge.
    p.lineTo(rt - kReach * rad, t);
    p.cubicTo(rt - 1.08849 * rad, t, rt - 0.86840 * rad, t, rt - 0.66993 * rad, t + 0.06549 * rad);
    p.cubicTo(rt - 0.37942 * rad, t + 0.17565 * rad, rt - 0.17565 * rad, t + 0.37942 * rad,
              rt - 0.06549 * rad, t + 0.66993 * rad);
    p.cubicTo(rt, t + 0.86840 * rad, rt, t + 1.08849 * rad, rt, t + kReach * rad);
    p.lineTo(rt, b - kReach * rad);
    p.cubicTo(rt, b - 1.08849 * rad, rt, b - 0.86840 * rad, rt - 0.06549 * rad, b - 0.66993 * rad);
    p.cubicTo(rt - 0.17565 * rad, b - 0.37942 * rad, rt - 0.37942 * rad, b - 0.17565 * rad,
              rt - 0.66993 * rad, b - 0.06549 * rad);
    p.cubicTo(rt - 0.86840 * rad, b, rt - 1.08849 * rad, b, rt - kReach * rad, b);
    p.lineTo(l + kReach * rad, b);
    p.cubicTo(l + 1.08849 * rad, b, l + 0.86840 * rad, b, l + 0.66993 * rad, b - 0.06549 * rad);
    p.cubicTo(l + 0.37942 * rad, b - 0.17565 * rad, l + 0.17565 * rad, b - 0.37942 * rad, l + 0.06549 * rad,
              b - 0.66993 * rad);
    p.cubicTo(l, b - 0.86840 * rad, l, b - 1.08849 * rad, l, b - kReach * rad);
    p.lineTo(l, t + kReach * rad);
    p.cubicTo(l, t + 1.08849 * rad, l, t + 0.86840 * rad, l + 0.06549 * rad, t + 0.66993 * rad);
    p.cubicTo(l + 0.17565 * rad, t + 0.37942 * rad, l + 0.37942 * rad, t + 0.17565 * rad, l + 0.66993 * rad,
              t + 0.06549 * rad);
    p.cubicTo(l + 0.86840 * rad, t, l + 1.08849 * rad, t, l + kReach * rad, t);
    // The last cubic already ends at the starting point, so closing adds no visible segment.
    p.closeSubpath();
}

} // namespace

QPainterPath Shapes::capsule(const QRectF &rect)
{
    QPainterPath p;
    // Using half the shorter side for both radii turns the short ends into semicircles; for a 100
    // x 40 rect that radius is 20.
    const qreal r = std::min(rect.width(), rect.height()) / 2.0;
    p.addRoundedRect(rect, r, r);
    return p;
}

QPainterPath Shapes::continuousRect(const QRectF &rect, qreal radius)
{
    QPainterPath p;
    // An empty rect, including one with negative size, gives an empty path, which
    // RoundedShape::paint treats as nothing to draw.
    if (rect.isEmpty())
        return p;
    const qreal half = std::min(rect.width(), rect.height()) / 2.0;
    // A negative radius is clamped to zero and gives a plain rectangle.
    radius = std::max<qreal>(0, radius);
    if (radius <= 0) {
        p.addRect(rect);
    } else if (radius >= half) {
        return capsule(rect);
    } else if (kReach * radius <= half) {
        continuousCorners(p, rect, radius);
    } else {
        // Too little straight edge for the smooth transition: plain circular corners.
        p.addRoundedRect(rect, radius, radius);
    }
    return p;
}
