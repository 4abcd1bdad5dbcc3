#pragma once

#include <QAtomicInt>
#include <QColor>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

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

} // namespace Backdrop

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
    // Top-left corners of the glow images in device pixels, for the current progress and size.
    std::array<QPoint, 3> glowCorners() const;

    qreal m_progress = 0;
    std::array<QImage, 3> m_glowImages;
    QImage m_overlay; // dot grid and bottom shade
    // Device pixels a glow moves before the backdrop is painted again.
    static constexpr int kRepaintStep = 3;
    bool glowsMovedFarEnough() const;

    std::array<QPoint, 3> m_painted{};
    bool m_paintedOnce = false;
    QAtomicInt m_repaints = 0;
    qreal m_glowDpr = 0;
};

// The backdrop's drift: an ease-in-out ride from 0 to 1 over `duration`, back to 0 over the next
// `duration`, forever, sampled every `interval` ms (the motion is slow, so a low rate is smooth
// enough and keeps an idle window cheap). `progress` is 0 until `running` first becomes true.
class DriftAnimation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)

public:
    explicit DriftAnimation(QObject *parent = nullptr);

    bool running() const { return m_timer.isActive(); }
    void setRunning(bool running);
    int duration() const { return m_duration; }
    void setDuration(int ms);
    int interval() const { return m_timer.interval(); }
    void setInterval(int ms);
    qreal progress() const { return m_progress; }

    // Eased progress `elapsedMs` after the start, for a leg of `durationMs`.
    Q_INVOKABLE static qreal progressAt(qint64 elapsedMs, int durationMs);

signals:
    void runningChanged();
    void durationChanged();
    void intervalChanged();
    void progressChanged();

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_elapsedBefore = 0;
    int m_duration = 26000;
    qreal m_progress = 0;
};
