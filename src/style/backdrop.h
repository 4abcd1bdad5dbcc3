#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QEasingCurve>
#include <QImage>
#include <QObject>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// One glow of the backdrop: a circle of `diameter` filled with a radial gradient from `color` at
// its centre to transparent at its rim, then blurred by `blur`. The item is the blurred image:
// its size is the diameter plus the blur's spread on every side, and the circle is centred in it.
// The pixels are computed once; moving the item never repaints it.
class BackdropGlow : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal diameter READ diameter WRITE setDiameter NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)

public:
    explicit BackdropGlow(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal diameter() const { return m_diameter; }
    void setDiameter(qreal diameter);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);

    // The glow as an image (device-independent size diameter + 2 × spread).
    static QImage render(const QColor &color, qreal diameter, qreal blur, qreal dpr = 1.0);

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    void relayout();

    QColor m_color = Qt::transparent;
    qreal m_diameter = 0;
    qreal m_blur = 0;
    QImage m_cache;
};

// Dots on a square grid anchored at the top-left corner: one circle of `dotSize` across in the
// top-left corner of every `pitch` × `pitch` cell, the last row and column cut off at the edges.
// Drawn again only when the size changes.
class DotGrid : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal pitch READ pitch CONSTANT)
    Q_PROPERTY(qreal dotSize READ dotSize CONSTANT)
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(int columns READ columns NOTIFY countChanged)
    Q_PROPERTY(int rows READ rows NOTIFY countChanged)

public:
    explicit DotGrid(QQuickItem *parent = nullptr);

    static constexpr qreal kPitch = 9;
    static constexpr qreal kDotSize = 2.8;

    qreal pitch() const { return kPitch; }
    qreal dotSize() const { return kDotSize; }
    QColor color() const;
    int columns() const { return countFor(width()); }
    int rows() const { return height() > 0 ? countFor(height()) : 0; }

    // Number of grid positions 0, pitch, 2·pitch, … below `length`.
    static int countFor(qreal length);

    void paint(QPainter *painter) override;

signals:
    void countChanged();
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
