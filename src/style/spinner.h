#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// A small indeterminate activity spinner: twelve spokes around a centre, the brightest one stepping
// round once a second. It steps twelve times a second and draws only then, so a batch that runs for
// an hour costs twelve small repaints a second, not one per display frame. It runs only while
// `running` and visible; bind `running` to WindowSight.seen as well so that nobody's unseen window
// keeps it turning.
class Spinner : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Whether its timer ticks now (running and visible).
    Q_PROPERTY(bool turning READ turning NOTIFY turningChanged)
    // Steps taken since it was made (for tests and benchmarks).
    Q_PROPERTY(int steps READ steps NOTIFY stepped)

public:
    static constexpr int kSpokes = 12;
    static constexpr int kStepMs = 1000 / kSpokes;

    explicit Spinner(QQuickItem *parent = nullptr);

    bool running() const { return m_running; }
    void setRunning(bool running);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool turning() const { return m_timer.isActive(); }
    int steps() const { return m_steps; }

    void paint(QPainter *painter) override;

signals:
    void runningChanged();
    void colorChanged();
    void turningChanged();
    void stepped();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void updateTimer();
    void step();

    QTimer m_timer;
    QColor m_color = Qt::gray;
    bool m_running = false;
    int m_steps = 0;
};
