#pragma once

#include <QImage>

#include <cmath>

namespace Blur {

// Blurs `image` in place with a close approximation of a Gaussian of standard deviation `sigma`
// (three box passes each way). The image is converted to premultiplied ARGB32 first.
void gaussian(QImage &image, qreal sigma);

// Standard deviation of the Gaussian that a blur or shadow of the given radius stands for.
inline qreal sigmaForRadius(qreal radius) { return radius / 2.0; }

// How far a blur of the given radius spreads beyond the blurred shape (three deviations).
inline int spreadForRadius(qreal radius) { return int(std::ceil(3.0 * sigmaForRadius(radius))); }

} // namespace Blur
