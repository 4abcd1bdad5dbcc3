/*
 * A painted QML item that strokes a dashed continuous-corner rectangle. Every setter goes through
 * assign, which emits `changed` only when the value differs. The constructor's connection turns
 * each `changed` into update(), which schedules a repaint.
 */
#include "dashedoutline.h"

#include "shapes.h"

#include <QPainter>
#include <QPen>


DashedOutline::DashedOutline(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &DashedOutline::changed, this, [this] { update(); });
}

template<typename T>
void DashedOutline::assign(T &member, const T &value)
{
    if (member == value)
        return;
    member = value;
    emit changed();
}

void DashedOutline::setColor(const QColor &color) { assign(m_color, color); }
void DashedOutline::setRadius(qreal radius) { assign(m_radius, radius); }
void DashedOutline::setLineWidth(qreal width) { assign(m_lineWidth, width); }
void DashedOutline::setDash(qreal dash) { assign(m_dash, dash); }
void DashedOutline::setGap(qreal gap) { assign(m_gap, gap); }

void DashedOutline::paint(QPainter *painter)
{
    // This guard also keeps the divisions by `m_lineWidth` below from dividing by zero.
    if (width() <= 0 || height() <= 0 || m_lineWidth <= 0)
        return;
    // Inside the edge: the centre line runs half a line width in from it.
    const qreal half = m_lineWidth / 2;
    // For a 100×40 item with lineWidth 2, the stroke's centre runs on the rectangle (1,1)–(99,39).
    const QRectF rect = QRectF(0, 0, width(), height()).adjusted(half, half, -half, -half);
    // The radius shrinks by the same half so the stroke's outer edge keeps the requested radius; a
    // radius under half a line width becomes 0.
    const QPainterPath path = Shapes::continuousRect(rect, std::max<qreal>(0, m_radius - half));

    QPen pen(m_color, m_lineWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    // A QPen dash pattern counts in line widths.
    pen.setDashPattern({m_dash / m_lineWidth, m_gap / m_lineWidth});
    pen.setDashOffset(0);

    painter->setRenderHint(QPainter::Antialiasing);
    painter->strokePath(path, pen);
}
