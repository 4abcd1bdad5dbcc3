/*
 * Two painted QML items. GlowText draws its text once into an image, blurs it, and caches it. Each
 * setter that changes a value calls invalidate, and a size change does too through the
 * constructor's connections. invalidate drops the cache and schedules a repaint, and paint
 * rebuilds the image only when the cache's pixel size differs from the item's. DiagonalTile keeps
 * no cache: each paint fills its gradient shape again and strokes the optional border.
 */
#include "glowtext.h"

#include "blur.h"
#include "shapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>

GlowText::GlowText(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, &GlowText::invalidate);
    connect(this, &QQuickItem::heightChanged, this, &GlowText::invalidate);
}

void GlowText::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
    invalidate();
}

void GlowText::setFont(const QFont &font)
{
    if (m_font == font)
        return;
    m_font = font;
    emit fontChanged();
    invalidate();
}

void GlowText::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    invalidate();
}

void GlowText::setBlur(qreal blur)
{
    if (qFuzzyCompare(m_blur, blur))
        return;
    m_blur = blur;
    emit blurChanged();
    invalidate();
}

int GlowText::margin() const
{
    // The blur's spread in points. The text is inset by this much, so the blurred glow has room
    // inside the item.
    return Blur::spreadForRadius(m_blur);
}

void GlowText::invalidate()
{
    // A null image has size 0×0, which never equals a non-empty pixel size, so the next paint
    // rebuilds.
    m_cache = QImage();
    update();
}

void GlowText::paint(QPainter *painter)
{
    // Nothing is drawn for empty text, a fully transparent colour or a zero-sized item, and the
    // cache is left as it is.
    if (m_text.isEmpty() || m_color.alpha() == 0 || width() <= 0 || height() <= 0)
        return;
    // Before the item is in a window, a ratio of 1 is used.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up to whole pixels: a width of 100.5 at ratio 2 gives 201 pixels.
    const QSize pixels(qCeil(width() * dpr), qCeil(height() * dpr));
    if (m_cache.size() != pixels) {
        QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(m_font);
            p.setPen(m_color);
            const qreal m = margin();
            // With the device pixel ratio set on the image, this rectangle is in logical points,
            // like the item's size.
            p.drawText(QRectF(m, m, width() - 2 * m, height() - 2 * m), Qt::AlignCenter, m_text);
        }
        // The blur runs on device pixels, so its sigma is scaled by the same ratio: a sigma of 3
        // points becomes 6 pixels at ratio 2.
        Blur::gaussian(img, Blur::sigmaForRadius(m_blur) * dpr);
        img.setDevicePixelRatio(dpr);
        m_cache = img;
    }
    // Drawn into the item's logical rectangle, which maps the cached pixels back to points.
    painter->drawImage(QRectF(0, 0, width(), height()), m_cache);
}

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
    if (rect.isEmpty())
        return;
    const QPainterPath path = Shapes::continuousRect(rect, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    // The gradient runs corner to corner, so `from` sits at the top-left and `to` at the
    // bottom-right.
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, m_from);
    gradient.setColorAt(1, m_to);
    painter->fillPath(path, gradient);
    // A transparent border colour skips the stroke and the clip entirely.
    if (m_border.alpha() > 0) {
        // A 1-point line centred on the edge, clipped to the shape: only its inner half shows.
        painter->setClipPath(path);
        painter->strokePath(path, QPen(m_border, 1));
    }
}
