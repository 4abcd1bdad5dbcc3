#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>

#include <array>

// The backdrop's layers and their fixed geometry.
namespace Backdrop {

struct Glow
{
    QColor color;
    qreal diameter; // the circle; its radial gradient ends at its rim
    QPointF start;  // offset of the centre from the view's centre before the drift
    QPointF drift;  // offset at the far end of the drift
};

// Blue above left, cyan above right, violet below.
const std::array<Glow, 3> &glows();

// Blur radius of the glows.
inline constexpr qreal kBlur = 60;

// Offset of glow `index` at drift progress `progress` (0 = start, 1 = drift offsets).
QPointF offsetAt(int index, qreal progress);

// One glow as an image in device pixels: the circle filled with a radial gradient from its colour at the
// centre to transparent at the rim, blurred; the circle centred in an image `spread` larger on each side.
QImage renderGlow(const Glow &glow, qreal blur, qreal dpr = 1.0);

// The three glows at `dpr`, each made once per process on a thread of its own. `prepareGlows`
// starts making them (the application calls it before it loads the window, so that they are made
// while the window is; its first frame then only composes them); `glowImage` returns glow `index`,
// waiting for it if it is still being made, and starts what nobody prepared.
void prepareGlows(qreal dpr);
QImage glowImage(int index, qreal dpr);

// The dot grid and the bottom shade over an area of `pixels` at `dpr`.
QImage renderOverlay(const QSize &pixels, qreal dpr);

} // namespace Backdrop
