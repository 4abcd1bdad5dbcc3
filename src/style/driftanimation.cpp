/*
 * Produces a ping-pong eased progress from elapsed time, sampled by a coarse timer. Elapsed time
 * survives pauses: stopping adds the clock's reading to m_elapsedBefore, and tick adds the
 * restarted clock to it. Resuming therefore continues the ride rather than starting it over.
 */
#include "driftanimation.h"

#include <QEasingCurve>
#include <QPointF>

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
        // The time run so far is banked before the timer stops, so the next start can restart the
        // clock from zero.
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
    // Example with a duration of 26000: the cycle is 52000. An elapsed time of 39000 gives t =
    // 39000, which is past the outward leg, so leg = 13000/26000 = 0.5 on the way back.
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
    // Samples that leave the progress unchanged emit nothing, which spares listeners a repaint.
    if (qFuzzyCompare(p + 1, m_progress + 1))
        return;
    m_progress = p;
    emit progressChanged();
}
