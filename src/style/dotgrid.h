#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QSizeF>

class QPainter;

// The dot grid: one circle 2.8 across in the top-left corner of every 9 × 9 cell, from the
// top-left corner on; the last row and column are cut off at the edges.
namespace DotGrid {

inline constexpr qreal kPitch = 9;
inline constexpr qreal kDotSize = 2.8;
QColor color();

// Number of grid positions 0, pitch, 2·pitch, … below `length` (0 for an empty length).
int countFor(qreal length);

// Draws the grid over `size` (nothing when either side is 0 or less), one circle at a time.
void paint(QPainter *painter, const QSizeF &size);

// The same grid as an image of `pixels` at `dpr` device pixels per point; tiled from one cell
// when a cell is a whole number of pixels.
QImage render(const QSize &pixels, qreal dpr);

} // namespace DotGrid
