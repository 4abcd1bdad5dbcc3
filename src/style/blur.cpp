/*
 * Approximates a Gaussian blur with three successive box blurs. Each box blur is a horizontal pass
 * into a scratch image followed by a vertical pass back into the image. boxRadii picks the three
 * box sizes from sigma, and boxLine runs one sliding-window average along a row or a column,
 * treating pixels beyond the edge as transparent.
 */
#include "blur.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <vector>

namespace {

// Box widths of three passes that together approximate a Gaussian of deviation sigma.
std::array<int, 3> boxRadii(qreal sigma)
{
    // The ideal box width for three passes is sqrt(12σ²/3 + 1), and it is forced to an odd number.
    // For σ = 15, sqrt(901) ≈ 30.02 becomes wl = 29 and wu = 31. mIdeal = (2700 − 2523 − 348 −
    // 9)/(−120) = 1.5, which rounds to m = 2, so the radii are 14, 14 and 15.
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const qreal mIdeal = (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> r{};
    for (int i = 0; i < 3; ++i)
        r[i] = ((i < m ? wl : wu) - 1) / 2;
    return r;
}

// One box pass over `count` pixels of 4 channels, `stride` pixels apart, from src into dst.
void boxLine(const uint8_t *src, uint8_t *dst, int count, int stride, int r)
{
    if (r <= 0) {
        for (int i = 0; i < count; ++i)
            std::copy_n(src + 4 * i * stride, 4, dst + 4 * i * stride);
        return;
    }
    const int width = 2 * r + 1;
    int sum[4] = {0, 0, 0, 0};
    // Reading zeros past the ends makes the edges fade toward transparent instead of repeating the
    // border pixel.
    auto at = [&](int i, int c) -> int {
        if (i < 0 || i >= count)
            return 0; // transparent outside the image
        return src[4 * i * stride + c];
    };
    for (int i = -r; i <= r; ++i)
        for (int c = 0; c < 4; ++c)
            sum[c] += at(i, c);
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c)
            dst[4 * i * stride + c] = uint8_t((sum[c] + width / 2) / width);
        for (int c = 0; c < 4; ++c)
            sum[c] += at(i + r + 1, c) - at(i - r, c);
    }
}

} // namespace

void Blur::gaussian(QImage &image, qreal sigma)
{
    if (sigma <= 0 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    const auto radii = boxRadii(sigma);
    QImage tmp(w, h, QImage::Format_ARGB32_Premultiplied);
    // Rows can be padded, so the vertical stride comes from bytesPerLine rather than from the
    // width.
    const int bpl = image.bytesPerLine() / 4; // pixels per row, for the vertical stride
    for (int r : radii) {
        for (int y = 0; y < h; ++y)
            boxLine(image.constScanLine(y), tmp.scanLine(y), w, 1, r);
        uint8_t *src = tmp.bits();
        uint8_t *dst = image.bits();
        for (int x = 0; x < w; ++x)
            boxLine(src + 4 * x, dst + 4 * x, h, bpl, r);
    }
}
