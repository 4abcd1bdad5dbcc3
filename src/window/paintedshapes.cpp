/*
 * Two Qt Quick painted items: a dashed outline of a rounded rectangle, and a blurred glow behind
 * one line of text. Each setter stores its value and emits changed only when the value differs.
 * That signal, or a resize of the glow item, leads to a repaint. The outline is stroked anew on
 * every paint. The glow keeps a blurred image at device-pixel size and rebuilds it only after
 * invalidate has emptied it or the pixel size has changed.
 */
#include "paintedshapes.h"

#include "blur.h"
#include "shapes.h"

#include <QPainter>
#include <QPen>
#include <QQuickWindow>

#include <cmath>

DashedOutline::DashedOutline(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &DashedOutline::changed, this, [this] { update(); });
}

// Every outline setter goes through this, so a binding that writes an equal value emits nothing
// and causes no repaint.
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
    if (width() <= 0 || height() <= 0 || m_lineWidth <= 0)
        return;
    // Inside the edge: the centre line runs half a line width in from it.
    const qreal half = m_lineWidth / 2;
    const QRectF rect = QRectF(0, 0, width(), height()).adjusted(half, half, -half, -half);
    // The radius shrinks by the same half width so that the outer edge of the stroke keeps
    // m_radius: radius 8 with width 2 gives a path radius of 7, and a radius under half the width
    // is held at 0.
    const QPainterPath path = Shapes::continuousRect(rect, std::max<qreal>(0, m_radius - half));

    QPen pen(m_color, m_lineWidth);
    // Flat caps end each dash exactly at its length, whereas square caps would add half a width at
    // each end and narrow the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    // A QPen dash pattern counts in line widths.
    pen.setDashPattern({m_dash / m_lineWidth, m_gap / m_lineWidth});
    pen.setDashOffset(0);

    painter->setRenderHint(QPainter::Antialiasing);
    painter->strokePath(path, pen);
}

TextGlow::TextGlow(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    connect(this, &TextGlow::changed, this, &TextGlow::invalidate);
    connect(this, &QQuickItem::widthChanged, this, &TextGlow::invalidate);
    connect(this, &QQuickItem::heightChanged, this, &TextGlow::invalidate);
}

void TextGlow::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit changed();
}

void TextGlow::setFont(const QFont &font)
{
    if (m_font == font)
        return;
    m_font = font;
    emit changed();
}

void TextGlow::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit changed();
}

void TextGlow::setBlur(qreal blur)
{
    if (qFuzzyCompare(m_blur, blur))
        return;
    m_blur = blur;
    emit changed();
}

int TextGlow::margin() const
{
    return Blur::spreadForRadius(m_blur);
}

void TextGlow::invalidate()
{
    m_cache = {};
    update();
}

void TextGlow::paint(QPainter *painter)
{
    if (width() <= 0 || height() <= 0 || m_color.alpha() == 0 || m_text.isEmpty())
        return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up so the image covers the whole item: 100.5 points at ratio 2 make 201 pixels.
    const QSize px(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (m_cache.size() != px) {
        QImage image(px, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(dpr, dpr);
            p.setFont(m_font);
            p.setPen(m_color);
            p.drawText(QRectF(0, 0, width(), height()), Qt::AlignCenter, m_text);
        }
        Blur::gaussian(image, Blur::sigmaForRadius(m_blur) * dpr);
        image.setDevicePixelRatio(dpr);
        m_cache = image;
    }
    painter->drawImage(QRectF(0, 0, width(), height()), m_cache);
}
