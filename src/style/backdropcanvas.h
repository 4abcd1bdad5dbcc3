#pragma once

#include "backdrop.h"
#include "dotgrid.h"

#include <QAtomicInt>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <future>

// The backdrop drawn as one opaque picture: the base colour, the three glows at the current drift
// `progress`, then the dot grid and the bottom shade. The glows are blurred once and the grid and
// shade drawn once per size; a drift step only recomposes the cached pictures, and only when a
// glow has moved by a whole device pixel.
class BackdropCanvas : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QPointF glow1Offset READ glow1Offset NOTIFY progressChanged)
    Q_PROPERTY(QPointF glow2Offset READ glow2Offset NOTIFY progressChanged)
    Q_PROPERTY(QPointF glow3Offset READ glow3Offset NOTIFY progressChanged)
    Q_PROPERTY(int dotColumns READ dotColumns NOTIFY dotCountChanged)
    Q_PROPERTY(int dotRows READ dotRows NOTIFY dotCountChanged)
    Q_PROPERTY(int repaints READ repaints NOTIFY repaintsChanged)

public:
    explicit BackdropCanvas(QQuickItem *parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    QPointF glow1Offset() const { return Backdrop::offsetAt(0, m_progress); }
    QPointF glow2Offset() const { return Backdrop::offsetAt(1, m_progress); }
    QPointF glow3Offset() const { return Backdrop::offsetAt(2, m_progress); }
    int dotColumns() const { return DotGrid::countFor(width()); }
    int dotRows() const { return height() > 0 ? DotGrid::countFor(height()) : 0; }
    // How many times the picture was composed (for tests and benchmarks).
    int repaints() const { return m_repaints.loadRelaxed(); }

    void paint(QPainter *painter) override;

signals:
    void progressChanged();
    void dotCountChanged();
    void repaintsChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    qreal dpr() const;
    QSize pixelSize() const;
    // Top-left corners of the glow images in device pixels, for the current progress and size.
    std::array<QPoint, 3> glowCorners() const;

    qreal m_progress = 0;
    std::array<QImage, 3> m_glowImages;
    QImage m_overlay; // dot grid and bottom shade
    std::future<QImage> m_pendingOverlay; // the overlay for the latest size, being drawn
    // Device pixels a glow moves before the backdrop is painted again.
    static constexpr int kRepaintStep = 3;
    bool glowsMovedFarEnough() const;

    std::array<QPoint, 3> m_painted{};
    bool m_paintedOnce = false;
    QAtomicInt m_repaints = 0;
    qreal m_glowDpr = 0;
};
