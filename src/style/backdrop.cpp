#include "backdrop.h"

#include "blur.h"
#include "theme.h"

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

BackdropGlow::BackdropGlow(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void BackdropGlow::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    relayout();
}

void BackdropGlow::setDiameter(qreal diameter)
{
    if (qFuzzyCompare(m_diameter, diameter))
        return;
    m_diameter = diameter;
    relayout();
}

void BackdropGlow::setBlur(qreal blur)
{
    if (qFuzzyCompare(m_blur, blur))
        return;
    m_blur = blur;
    relayout();
}

void BackdropGlow::relayout()
{
    const qreal side = m_diameter + 2 * Blur::spreadForRadius(m_blur);
    setImplicitSize(side, side);
    m_cache = QImage();
    emit changed();
    update();
}

QImage BackdropGlow::render(const QColor &color, qreal diameter, qreal blur, qreal dpr)
{
    const int spread = Blur::spreadForRadius(blur);
    const qreal side = diameter + 2 * spread;
    const int px = int(std::ceil(side * dpr));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        const QPointF c(side / 2, side / 2);
        QRadialGradient g(c, diameter / 2);
        QColor clear = color;
        clear.setAlpha(0);
        g.setColorAt(0, color);
        g.setColorAt(1, clear);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, diameter / 2, diameter / 2);
    }
    Blur::gaussian(img, Blur::sigmaForRadius(blur) * dpr);
    img.setDevicePixelRatio(dpr);
    return img;
}

void BackdropGlow::paint(QPainter *painter)
{
    if (m_diameter <= 0 || m_color.alpha() == 0)
        return;
    const qreal dpr = dprOf(this);
    if (m_cache.isNull() || !qFuzzyCompare(m_cache.devicePixelRatio(), dpr))
        m_cache = render(m_color, m_diameter, m_blur, dpr);
    const qreal side = m_diameter + 2 * Blur::spreadForRadius(m_blur);
    // Centred in the item, whatever size the item was given.
    painter->drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_cache);
}

DotGrid::DotGrid(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    connect(this, &QQuickItem::widthChanged, this, &DotGrid::countChanged);
    connect(this, &QQuickItem::heightChanged, this, &DotGrid::countChanged);
}

QColor DotGrid::color() const
{
    return QColor::fromRgbF(0, 0, 0, 0.55f);
}

int DotGrid::countFor(qreal length)
{
    if (length <= 0)
        return 0;
    return int(std::ceil(length / kPitch - 1e-9));
}

void DotGrid::paint(QPainter *painter)
{
    if (width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color());
    // One circle per grid point; the painter clips the last row and column at the edges.
    for (qreal y = 0; y < height(); y += kPitch)
        for (qreal x = 0; x < width(); x += kPitch)
            painter->drawEllipse(QRectF(x, y, kDotSize, kDotSize));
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
