/*
 * Paints a rounded tile for QML: a diagonal gradient from the top-left to the bottom-right corner,
 * then an optional hairline border. Each setter ignores an unchanged value; otherwise it stores
 * the value, emits the one shared changed signal and schedules a repaint, so paint always draws
 * the latest radius and colours.
 */
#include "tile.h"

#include "shapes.h"

#include <QLinearGradient>
#include <QPainter>

DiagonalTile::DiagonalTile(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void DiagonalTile::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    emit changed();
    update();
}

void DiagonalTile::setFrom(const QColor &color)
{
    if (m_from == color)
        return;
    m_from = color;
    emit changed();
    update();
}

void DiagonalTile::setTo(const QColor &color)
{
    if (m_to == color)
        return;
    m_to = color;
    emit changed();
    update();
}

void DiagonalTile::setBorderColor(const QColor &color)
{
    if (m_border == color)
        return;
    m_border = color;
    emit changed();
    update();
}

void DiagonalTile::paint(QPainter *painter)
{
    const QRectF rect(0, 0, width(), height());
    // An item with zero width or height has nothing to draw, so no path is built for it.
    if (rect.isEmpty())
        return;
    const QPainterPath path = Shapes::continuousRect(rect, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, m_from);
    gradient.setColorAt(1, m_to);
    painter->fillPath(path, gradient);
    // A fully transparent border, the default, skips both the clip and the stroke.
    if (m_border.alpha() > 0) {
        // A 1-point line centred on the edge, clipped to the shape: only its inner half shows.
        painter->setClipPath(path);
        painter->strokePath(path, QPen(m_border, 1));
    }
}
