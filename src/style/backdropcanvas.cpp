#include "backdropcanvas.h"

#include "blur.h"
#include "theme.h"

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace {

qreal dprOf(const QQuickItem *item)
{
    return item->window() ? item->window()->effectiveDevicePixelRatio() : 1.0;
}

} // namespace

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
        // Before the first frame: drawn on a worker thread while the rest of the window is made,
        // and the first paint takes it. Later sizes (a resize) are drawn by the paint itself.
        const QSize px = pixelSize();
        const qreal d = dpr();
        if (!px.isEmpty() && !m_paintedOnce)
            m_pendingOverlay = std::async(std::launch::async, [px, d] { return Backdrop::renderOverlay(px, d); });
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

QSize BackdropCanvas::pixelSize() const
{
    const qreal d = dpr();
    return QSize(int(std::ceil(width() * d)), int(std::ceil(height() * d)));
}

void BackdropCanvas::paint(QPainter *painter)
{
    const qreal d = dpr();
    const QSize px = pixelSize();
    if (px.isEmpty())
        return;

    // Made once per process, off this thread, usually before the first frame asks (prepareGlows).
    if (m_glowImages[0].isNull() || !qFuzzyCompare(m_glowDpr, d)) {
        for (size_t i = 0; i < 3; ++i)
            m_glowImages[i] = Backdrop::glowImage(int(i), d);
        m_glowDpr = d;
    }

    if (m_overlay.size() != px) {
        if (m_pendingOverlay.valid()) {
            m_overlay = m_pendingOverlay.get();
            m_pendingOverlay = {};
        }
        if (m_overlay.size() != px)
            m_overlay = Backdrop::renderOverlay(px, d);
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
