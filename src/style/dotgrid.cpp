/*
 * Draws the dot grid either directly with a painter or as an image. render tiles one pre-drawn
 * cell when a cell spans a whole number of pixels, and otherwise paints every dot.
 */
#include "dotgrid.h"

#include <QPainter>

#include <cmath>

QColor DotGrid::color()
{
    return QColor::fromRgbF(0, 0, 0, 0.55f);
}

int DotGrid::countFor(qreal length)
{
    if (length <= 0)
        return 0;
    // The small epsilon stops exact multiples from counting an extra position. A length of 18
    // gives 2 (positions 0 and 9), while 18.5 gives 3.
    return int(std::ceil(length / kPitch - 1e-9));
}

void DotGrid::paint(QPainter *painter, const QSizeF &size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color());
    painter->setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    for (qreal y = 0; y < size.height(); y += kPitch)
        for (qreal x = 0; x < size.width(); x += kPitch)
            painter->drawEllipse(QRectF(x, y, kDotSize, kDotSize));
    painter->restore();
}

QImage DotGrid::render(const QSize &pixels, qreal dpr)
{
    QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const QSizeF size(pixels.width() / dpr, pixels.height() / dpr);
    const qreal cell = kPitch * dpr;
    QPainter p(&img);
    // At dpr 1 a cell is 9 pixels and is tiled. At dpr 1.5 a cell is 13.5 pixels, so each dot is
    // drawn separately.
    if (std::abs(cell - std::round(cell)) < 1e-9) {
        // Every cell is the same whole number of pixels: draw one and tile it from the corner.
        const int side = int(std::round(cell));
        QImage tile(side, side, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::transparent);
        {
            QPainter tp(&tile);
            tp.scale(dpr, dpr);
            paint(&tp, QSizeF(kPitch, kPitch));
        }
        // A texture brush repeats the tile from the image origin, which puts a dot at each cell's
        // top-left corner.
        p.fillRect(img.rect(), QBrush(tile));
    } else {
        p.scale(dpr, dpr);
        paint(&p, size);
    }
    return img;
}
