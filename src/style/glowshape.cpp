/*
 * Fills the glow's source with either a capsule or a continuous-corner rounded rectangle. Changing
 * either property drops the cached blur, so the next paint draws it again.
 */
#include "glowshape.h"

#include "shapes.h"

#include <QPainter>

void GlowShape::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    invalidate();
}

void GlowShape::setCapsule(bool capsule)
{
    if (m_capsule == capsule)
        return;
    m_capsule = capsule;
    emit capsuleChanged();
    invalidate();
}

void GlowShape::drawSource(QPainter &painter, const QRectF &area) const
{
    painter.fillPath(m_capsule ? Shapes::capsule(area) : Shapes::continuousRect(area, m_radius), color());
}
