#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QWindow;
class WindowWatch;

// Whether anybody can see a window: shown, mapped and exposed, not minimised and, where the window
// system tells (X11 without a compositor), not fully covered by other windows. What animates binds
// its timer to it, so that a window nobody looks at does no work at all:
//     DriftAnimation { running: WindowSight.seen }
// Attached to any item; it follows the item from window to window.
class WindowSight : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("WindowSight is an attached property")
    QML_ATTACHED(WindowSight)
    Q_PROPERTY(bool seen READ seen NOTIFY seenChanged)
    // Fully covered by other windows (known only where the window system says so).
    Q_PROPERTY(bool covered READ covered NOTIFY seenChanged)

public:
    explicit WindowSight(QQuickItem *item);
    static WindowSight *qmlAttachedProperties(QObject *object);

    bool seen() const;
    bool covered() const;

    // The same, for a window directly.
    static bool isSeen(QWindow *window);

signals:
    void seenChanged();

private:
    void follow();
    void refresh();

    QQuickItem *m_item = nullptr;
    QPointer<WindowWatch> m_watch;
    QMetaObject::Connection m_connection;
    bool m_seen = false;
    bool m_covered = false;
};

// One per window (a child of it): follows the window's exposure, state and covering.
class WindowWatch : public QObject
{
    Q_OBJECT

public:
    static WindowWatch *of(QWindow *window);
    ~WindowWatch() override;

    bool seen() const { return m_seen; }
    bool covered() const { return m_covered; }
    // Told by the window system's own events (see windowsight.cpp).
    void setCovered(bool covered);

signals:
    void changed(); // seen or covered

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowWatch(QWindow *window);
    bool update(); // whether seen changed
    void askForCovering();

    QWindow *m_window;
    bool m_seen = false;
    bool m_covered = false;
    bool m_askedForCovering = false;
};
