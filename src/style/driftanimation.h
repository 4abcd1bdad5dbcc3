#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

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
