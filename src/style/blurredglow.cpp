/*
 * Paints a subclass's source shape once into an offscreen image at device resolution, blurs it,
 * and on every paint draws that cached image over the item. A change of size, colour or blur drops
 * the cache through invalidate, and the next paint rebuilds it.
 */
#include "blurredglow.h"

#include "blur.h"

#include <QPainter>
#include <QQuickWindow>

#include <cmath>

BlurredGlow::BlurredGlow(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(this, &QQuickItem::widthChanged, this, &BlurredGlow::invalidate);
    connect(this, &QQuickItem::heightChanged, this, &BlurredGlow::invalidate);
}

void BlurredGlow::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    invalidate();
}

void BlurredGlow::setBlur(qreal blur)
{
    if (qFuzzyCompare(m_blur, blur))
        return;
    m_blur = blur;
    emit blurChanged();
    invalidate();
}

int BlurredGlow::margin() const
{
    return Blur::spreadForRadius(m_blur);
}

void BlurredGlow::invalidate()
{
    m_cache = QImage();
    update();
}

void BlurredGlow::paint(QPainter *painter)
{
    // When the colour is fully transparent or there is no source, nothing is drawn and the cache
    // is left as it is.
    if (width() <= 0 || height() <= 0 || m_color.alpha() == 0 || !hasSource())
        return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize px(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    // The cache is checked by pixel size alone; other changes count on invalidate having nulled
    // it, since a null image never matches a non-empty size.
    if (m_cache.size() != px) {
        QImage img(px, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            p.scale(dpr, dpr);
            const int m = margin();
            drawSource(p, QRectF(m, m, width() - 2 * m, height() - 2 * m));
        }
        // The blur is given in points, so its sigma is scaled into device pixels.
        Blur::gaussian(img, Blur::sigmaForRadius(m_blur) * dpr);
        img.setDevicePixelRatio(dpr);
        m_cache = img;
    }
    painter->drawImage(QRectF(0, 0, width(), height()), m_cache);
}
