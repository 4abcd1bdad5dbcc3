#pragma once

#include <QPainterPath>
#include <QRectF>

namespace Shapes {

// A rounded rectangle with continuous (curvature-smooth) corners of the given radius. A radius of
// at least half the shorter side gives a capsule.
QPainterPath continuousRect(const QRectF &rect, qreal radius);

// The capsule inside `rect`: fully round ends along the shorter side.
QPainterPath capsule(const QRectF &rect);

} // namespace Shapes
