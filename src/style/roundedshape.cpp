/*
 * Paints a Qt Quick item as a filled outline with an optional inner border. Each setter ignores an
 * unchanged value, emits its signal and calls update() to schedule a repaint. paint() asks
 * shapePath() for the outline, which the Shapes helpers build from the item's current size. It
 * then fills the outline with a gradient or a plain colour and draws the border ring on top.
 */
#include "roundedshape.h"

#include "shapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>

namespace {

// Reads one gradient entry: a value that converts to QColor is used as is, and anything else has
// its string form parsed as a colour name.
QColor toColor(const QVariant &v)
{
    if (v.canConvert<QColor>())
        return v.value<QColor>();
    return QColor(v.toString());
}

} // namespace

RoundedShape::RoundedShape(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedShape::setRadius(qreal radius)
{
    // qFuzzyCompare counts values within a relative tolerance as unchanged, so they cause no
    // signal and no repaint.
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void RoundedShape::setCapsule(bool capsule)
{
    if (m_capsule == capsule)
        return;
    m_capsule = capsule;
    emit capsuleChanged();
    update();
}

void RoundedShape::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void RoundedShape::setGradient(const QVariantList &gradient)
{
    if (m_gradient == gradient)
        return;
    m_gradient = gradient;
    emit gradientChanged();
    update();
}

void RoundedShape::setDiagonal(bool diagonal)
{
    if (m_diagonal == diagonal)
        return;
    m_diagonal = diagonal;
    emit diagonalChanged();
    update();
}

void RoundedShape::setBorderColor(const QColor &color)
{
    if (m_borderColor == color)
        return;
    m_borderColor = color;
    emit borderColorChanged();
    update();
}

void RoundedShape::setBorderWidth(qreal width)
{
    if (qFuzzyCompare(m_borderWidth, width))
        return;
    m_borderWidth = width;
    emit borderWidthChanged();
    update();
}

QPainterPath RoundedShape::shapePath() const
{
    const QRectF r(0, 0, width(), height());
    // Capsule overrides radius. The outline always spans the item's full size from its own origin.
    return m_capsule ? Shapes::capsule(r) : Shapes::continuousRect(r, m_radius);
}

void RoundedShape::paint(QPainter *painter)
{
    const QPainterPath path = shapePath();
    if (path.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // Fewer than two entries cannot form a gradient, so a one-entry list falls back to the plain
    // colour. A fully transparent colour paints no fill.
    if (m_gradient.size() >= 2) {
        QLinearGradient g = m_diagonal ? QLinearGradient(0, 0, width(), height())
                                       : QLinearGradient(0, height() / 2, width(), height() / 2);
        const int n = int(m_gradient.size());
        for (int i = 0; i < n; ++i)
            g.setColorAt(qreal(i) / (n - 1), toColor(m_gradient.at(i)));
        painter->fillPath(path, g);
    } else if (m_color.alpha() > 0) {
        painter->fillPath(path, m_color);
    }
    if (m_borderWidth > 0 && m_borderColor.alpha() > 0) {
        // The stroke is centred on the edge; keep only the part inside the shape.
        QPainterPathStroker stroker;
        stroker.setWidth(m_borderWidth);
        // With borderWidth 4 the visible ring is 2 units wide, because the outer half of the
        // stroke is cut away.
        const QPainterPath ring = stroker.createStroke(path).intersected(path);
        painter->fillPath(ring, m_borderColor);
    }
}
