/*
 * Drives and paints a spoked activity indicator. A timer firing every kStepMs calls step(), which
 * counts the step, signals it and schedules a repaint. updateTimer() starts the timer only while
 * the item is running, visible and in a window, and is rerun when any of those changes. paint()
 * takes the leading spoke from the step count and fades each other spoke by its distance behind
 * it.
 */
#include "spinner.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

Spinner::Spinner(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
    setImplicitSize(16, 16);
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, &Spinner::step);
}

void Spinner::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    emit runningChanged();
    updateTimer();
}

void Spinner::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void Spinner::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickPaintedItem::itemChange(change, data);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateTimer();
}

void Spinner::updateTimer()
{
    const bool turn = m_running && isVisible() && window();
    // Returning early when the timer already matches means turningChanged fires only on a real
    // start or stop.
    if (turn == m_timer.isActive())
        return;
    if (turn)
        m_timer.start();
    else
        m_timer.stop();
    emit turningChanged();
}

void Spinner::step()
{
    ++m_steps;
    emit stepped();
    update();
}

void Spinner::paint(QPainter *painter)
{
    const qreal side = std::min(width(), height());
    if (side <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(width() / 2, height() / 2);
    const qreal outer = side / 2, inner = side * 0.23, thickness = std::max<qreal>(1.2, side * 0.1);
    const int lead = m_steps % kSpokes;
    for (int i = 0; i < kSpokes; ++i) {
        // The leading spoke is opaque; those behind it fade to a quarter.
        const int behind = (lead - i + kSpokes) % kSpokes;
        QColor c = m_color;
        c.setAlphaF(m_color.alphaF() * (1.0 - 0.75 * behind / (kSpokes - 1)));
        QPen pen(c, thickness, Qt::SolidLine, Qt::RoundCap);
        painter->setPen(pen);
        // Subtracting a quarter turn puts spoke 0 at the top. In y-down coordinates the spokes
        // then advance clockwise.
        const qreal angle = 2 * M_PI * i / kSpokes - M_PI / 2;
        const QPointF dir(std::cos(angle), std::sin(angle));
        painter->drawLine(dir * inner, dir * (outer - thickness / 2));
    }
}
