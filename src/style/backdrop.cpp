/*
 * Builds the backdrop's pictures: a fixed table of three coloured glows, their drift offsets, each
 * glow drawn and blurred into an image, and the dot-grid overlay with its bottom shade. Glow
 * images are made asynchronously, three tasks per device pixel ratio. They are kept in a
 * process-wide map keyed by that ratio in thousandths and guarded by one mutex. prepareGlows only
 * starts the tasks, while glowImage starts them if needed and then blocks on the chosen one.
 * renderOverlay shares no state with the glows and draws afresh on every call.
 */
#include "backdrop.h"

#include "blur.h"
#include "dotgrid.h"
#include "theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <future>
#include <map>
#include <mutex>

const std::array<Backdrop::Glow, 3> &Backdrop::glows()
{
    // Built on the first call; the language makes that first initialisation safe when worker
    // threads reach it at the same time.
    static const std::array<Glow, 3> table{
        Glow{Theme::withOpacity(Theme::blue, 0.30), 520, {-170, -190}, {-110, -150}},
        Glow{Theme::withOpacity(Theme::cyan, 0.20), 460, {260, -120}, {210, -60}},
        Glow{Theme::withOpacity(Theme::violet, 0.22), 560, {100, 330}, {140, 280}},
    };
    return table;
}

QPointF Backdrop::offsetAt(int index, qreal progress)
{
    const Glow &g = glows().at(size_t(index));
    // Straight-line interpolation that does not clamp, so progress outside 0..1 extrapolates. For
    // example, glow 0 at 0.5 gives (-170,-190) + (60,40)·0.5 = (-140,-170).
    return g.start + (g.drift - g.start) * progress;
}

QImage Backdrop::renderGlow(const Glow &glow, qreal blur, qreal dpr)
{
    const int spread = Blur::spreadForRadius(blur);
    // Example with the backdrop's blur of 60: sigma is 30 and spread is 90. A diameter of 520 then
    // gives a side of 700, so dpr 2 makes a final image of 1400 px from a low image of 350 px.
    const qreal side = glow.diameter + 2 * spread;
    const int px = int(std::ceil(side * dpr));
    // A glow has no detail finer than its blur: draw and blur it at a quarter of the resolution,
    // then scale it up smoothly. Much cheaper, and the result is the same to the eye.
    const qreal scale = dpr / 4.0;
    const int lowPx = int(std::ceil(side * scale));
    QImage low(lowPx, lowPx, QImage::Format_ARGB32_Premultiplied);
    low.fill(Qt::transparent);
    {
        QPainter p(&low);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(qreal(lowPx) / side, qreal(lowPx) / side);
        const QPointF c(side / 2, side / 2);
        const qreal r = glow.diameter / 2;
        QRadialGradient g(c, r);
        QColor clear = glow.color;
        clear.setAlpha(0);
        g.setColorAt(0, glow.color);
        g.setColorAt(1, clear);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    }
    // Sigma is converted from points into low-image pixels. In the example above, 30 · 350/700 =
    // 15.
    Blur::gaussian(low, Blur::sigmaForRadius(blur) * qreal(lowPx) / side);
    return low.scaled(px, px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

namespace {

using GlowFutures = std::array<std::shared_future<QImage>, 3>;

std::mutex glowMutex;
// By device pixel ratio, in thousandths.
std::map<int, GlowFutures> &glowCache()
{
    static std::map<int, GlowFutures> cache;
    return cache;
}

const GlowFutures &glowsFor(qreal dpr)
{
    std::lock_guard lock(glowMutex);
    // A ratio of 1.25 becomes key 1250. operator[] inserts an array of empty futures the first
    // time a ratio is seen.
    GlowFutures &futures = glowCache()[int(std::lround(dpr * 1000))];
    // All three futures are started together under the lock, so an invalid first one means none
    // were started for this ratio.
    if (!futures[0].valid()) {
        for (size_t i = 0; i < futures.size(); ++i)
            futures[i] = std::async(std::launch::async, [i, dpr] {
                             return Backdrop::renderGlow(Backdrop::glows()[i], Backdrop::kBlur, dpr);
                         }).share();
    }
    return futures;
}

} // namespace

void Backdrop::prepareGlows(qreal dpr)
{
    glowsFor(dpr);
}

QImage Backdrop::glowImage(int index, qreal dpr)
{
    // The map's elements stay where they are once made: the reference outlives the lock.
    return glowsFor(dpr).at(size_t(index)).get();
}

QImage Backdrop::renderOverlay(const QSize &pixels, qreal dpr)
{
    QImage overlay = DotGrid::render(pixels, dpr);
    QPainter p(&overlay);
    p.scale(dpr, dpr);
    const qreal height = pixels.height() / dpr;
    QLinearGradient shade(0, 0, 0, height);
    shade.setColorAt(0, Qt::transparent);
    shade.setColorAt(1, Theme::withOpacity(Theme::bg, 0.55));
    p.fillRect(QRectF(0, 0, pixels.width() / dpr, height), shade);
    return overlay;
}
