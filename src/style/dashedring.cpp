/*
 * Draws a dashed circle centred in the item. Its setters share one changed signal, which schedules
 * a repaint.
 */
#include "dashedring.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

DashedRing::DashedRing(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(this, &DashedRing::changed, this, [this] { update(); });
}

void DashedRing::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit changed();
}

void DashedRing::setLineWidth(qreal width)
{
    if (qFuzzyCompare(m_lineWidth, width))
        return;
    m_lineWidth = width;
    emit changed();
}

void DashedRing::setDashes(int dashes)
{
    if (m_dashes == dashes)
        return;
    m_dashes = dashes;
    emit changed();
}

void DashedRing::paint(QPainter *painter)
{
    // The stroke is centred on the path, so taking one line width off keeps it inside the item.
    const qreal diameter = std::min(width(), height()) - m_lineWidth;
    if (diameter <= 0 || m_lineWidth <= 0 || m_dashes < 1 || m_color.alpha() == 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // Equal dashes and gaps around the whole circumference, in units of the pen's width.
    const qreal period = M_PI * diameter / m_dashes / m_lineWidth;
    QPen pen(m_color, m_lineWidth, Qt::CustomDashLine, Qt::FlatCap);
    pen.setDashPattern({period * 0.55, period * 0.45});
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const QRectF circle((width() - diameter) / 2, (height() - diameter) / 2, diameter, diameter);
    painter->drawEllipse(circle);
}
