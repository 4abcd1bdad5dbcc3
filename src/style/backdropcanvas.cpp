#include "backdropcanvas.h"

#include "blur.h"
#include "theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>

#include <cmath>

namespace {

qreal dprOf(const QQuickItem *item)
{
    return item->window() ? item->window()->effectiveDevicePixelRatio() : 1.0;
}

} // namespace

const std::array<Backdrop::Glow, 3> &Backdrop::glows()
{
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
    return g.start + (g.drift - g.start) * progress;
}

QImage Backdrop::renderGlow(const Glow &glow, qreal blur, qreal dpr)
{
    const int spread = Blur::spreadForRadius(blur);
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
    Blur::gaussian(low, Blur::sigmaForRadius(blur) * qreal(lowPx) / side);
    return low.scaled(px, px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QColor DotGrid::color()
{
    return QColor::fromRgbF(0, 0, 0, 0.55f);
}

int DotGrid::countFor(qreal length)
{
    if (length <= 0)
        return 0;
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
        p.fillRect(img.rect(), QBrush(tile));
    } else {
        p.scale(dpr, dpr);
        paint(&p, size);
    }
    return img;
}

BackdropCanvas::BackdropCanvas(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setOpaquePainting(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

qreal BackdropCanvas::dpr() const
{
    return dprOf(this);
}

void BackdropCanvas::setProgress(qreal progress)
{
    if (qFuzzyCompare(1 + m_progress, 1 + progress))
        return;
    m_progress = progress;
    emit progressChanged();
    if (!m_paintedOnce || glowsMovedFarEnough())
        update();
}

bool BackdropCanvas::glowsMovedFarEnough() const
{
    // A glow blurred over 60 points shows no step of three device pixels; repainting the whole
    // window at every pixel would cost three times as much for nothing visible. The ends of the ride
    // (where the glows turn) are always painted exactly.
    const auto corners = glowCorners();
    if (m_progress <= 0 || m_progress >= 1)
        return corners != m_painted;
    for (size_t i = 0; i < corners.size(); ++i) {
        const QPoint moved = corners[i] - m_painted[i];
        if (std::max(std::abs(moved.x()), std::abs(moved.y())) >= kRepaintStep)
            return true;
    }
    return false;
}

void BackdropCanvas::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        m_overlay = QImage();
        emit dotCountChanged();
        update();
    }
}

std::array<QPoint, 3> BackdropCanvas::glowCorners() const
{
    const qreal d = dpr();
    const int spread = Blur::spreadForRadius(Backdrop::kBlur);
    std::array<QPoint, 3> out{};
    for (int i = 0; i < 3; ++i) {
        const qreal half = Backdrop::glows()[size_t(i)].diameter / 2 + spread;
        const QPointF c = QPointF(width() / 2, height() / 2) + Backdrop::offsetAt(i, m_progress);
        out[size_t(i)] = QPoint(int(std::lround((c.x() - half) * d)), int(std::lround((c.y() - half) * d)));
    }
    return out;
}

void BackdropCanvas::paint(QPainter *painter)
{
    const qreal d = dpr();
    const QSize px(int(std::ceil(width() * d)), int(std::ceil(height() * d)));
    if (px.isEmpty())
        return;

    for (size_t i = 0; i < 3; ++i)
        if (m_glowImages[i].isNull() || !qFuzzyCompare(m_glowDpr, d))
            m_glowImages[i] = Backdrop::renderGlow(Backdrop::glows()[i], Backdrop::kBlur, d);
    m_glowDpr = d;

    if (m_overlay.size() != px) {
        m_overlay = DotGrid::render(px, d);
        QPainter p(&m_overlay);
        p.scale(d, d);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, Qt::transparent);
        shade.setColorAt(1, Theme::withOpacity(Theme::bg, 0.55));
        p.fillRect(QRectF(0, 0, width(), height()), shade);
    }

    // Compose in device pixels: whole-pixel positions, no scaling.
    painter->save();
    painter->resetTransform();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(QRect(QPoint(0, 0), px), Theme::bg);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const auto corners = glowCorners();
    for (size_t i = 0; i < 3; ++i)
        painter->drawImage(corners[i], m_glowImages[i]);
    painter->drawImage(QPoint(0, 0), m_overlay);
    painter->restore();

    m_painted = corners;
    m_paintedOnce = true;
    // paint() may run on the render thread: publish the count on the item's own thread.
    ++m_repaints;
    QMetaObject::invokeMethod(this, &BackdropCanvas::repaintsChanged, Qt::QueuedConnection);
}

DriftAnimation::DriftAnimation(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(100);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DriftAnimation::tick);
}

void DriftAnimation::setRunning(bool running)
{
    if (running == m_timer.isActive())
        return;
    if (running) {
        m_clock.start();
        m_timer.start();
    } else {
        m_elapsedBefore += m_clock.elapsed();
        m_timer.stop();
    }
    emit runningChanged();
}

void DriftAnimation::setDuration(int ms)
{
    if (ms == m_duration || ms <= 0)
        return;
    m_duration = ms;
    emit durationChanged();
}

void DriftAnimation::setInterval(int ms)
{
    if (ms == m_timer.interval() || ms <= 0)
        return;
    m_timer.setInterval(ms);
    emit intervalChanged();
}

qreal DriftAnimation::progressAt(qint64 elapsedMs, int durationMs)
{
    if (durationMs <= 0 || elapsedMs <= 0)
        return 0;
    const qint64 cycle = 2 * qint64(durationMs);
    const qint64 t = elapsedMs % cycle;
    const qreal leg = t <= durationMs ? qreal(t) / durationMs : qreal(cycle - t) / durationMs;
    // The usual ease-in-out timing curve: cubic Bézier (0.42, 0) (0.58, 1).
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve.valueForProgress(leg);
}

void DriftAnimation::tick()
{
    const qreal p = progressAt(m_elapsedBefore + m_clock.elapsed(), m_duration);
    if (qFuzzyCompare(p + 1, m_progress + 1))
        return;
    m_progress = p;
    emit progressChanged();
}
