/*
 * Decides whether a window can be seen and shares the answer with QML items. One WindowWatch per
 * window, found or created by of() as a direct child of the window, combines visibility, exposure,
 * minimised state and a covered flag into seen. It re-evaluates on the window's events and signals
 * and emits changed. With XCB support, it adds visibility-change events to the window's X event
 * mask on exposure and registers with a process-wide native filter. That filter routes X
 * visibility notifications to setCovered. Each WindowSight follows its item's current window's
 * watch and emits seenChanged when seen or covered changes.
 */
#include "windowsight.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>

#ifdef TARNEL_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <memory>

namespace {

#ifdef TARNEL_HAVE_XCB
xcb_connection_t *x11Connection()
{
    // qGuiApp is null without a QGuiApplication, and the native interface is null on non-X11
    // platforms. Either case gives no connection, so covering is never asked for.
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

// The X server tells a window that asked for it when it becomes fully covered or seen again
// (only without a compositor: with one, every window counts as unobscured). Qt itself does not
// ask; the watches of this process ask for their windows and are told here.
class CoveringFilter : public QAbstractNativeEventFilter
{
public:
    static CoveringFilter &instance()
    {
        // The filter is created and installed on first use only, and its pointer is held for the
        // rest of the process.
        static CoveringFilter *filter = [] {
            auto *f = new CoveringFilter;
            QCoreApplication::instance()->installNativeEventFilter(f);
            return f;
        }();
        return *filter;
    }

    void follow(xcb_window_t window, WindowWatch *watch) { m_watches.insert(window, watch); }
    void forget(WindowWatch *watch)
    {
        for (auto it = m_watches.begin(); it != m_watches.end();)
            it = it.value() == watch || !it.value() ? m_watches.erase(it) : std::next(it);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || m_watches.isEmpty())
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit of response_type marks events sent by another client; masking it off matches
        // those events too.
        if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
            return false;
        const auto *visibility = static_cast<const xcb_visibility_notify_event_t *>(message);
        if (WindowWatch *watch = m_watches.value(visibility->window))
            watch->setCovered(visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
        return false; // Qt may want it too
    }

private:
    QHash<xcb_window_t, QPointer<WindowWatch>> m_watches;
};
#endif

} // namespace

WindowWatch *WindowWatch::of(QWindow *window)
{
    if (!window)
        return nullptr;
    // Only a direct child counts, so repeated calls for one window share a single watch.
    if (auto *watch = window->findChild<WindowWatch *>(QString(), Qt::FindDirectChildrenOnly))
        return watch;
    // The window becomes the watch's parent, so the watch is destroyed together with the window.
    return new WindowWatch(window);
}

WindowWatch::WindowWatch(QWindow *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    connect(window, &QWindow::visibilityChanged, this, &WindowWatch::update);
    connect(window, &QWindow::windowStateChanged, this, &WindowWatch::update);
    // Evaluates once at construction, so a watch made for an already shown window starts with the
    // right state.
    update();
}

WindowWatch::~WindowWatch()
{
#ifdef TARNEL_HAVE_XCB
    // Only a watch that registered an id has entries in the filter to remove.
    if (m_askedForCovering)
        CoveringFilter::instance().forget(this);
#endif
}

bool WindowWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Expose:
            // The window's native handle exists by its first exposure (and a new one may replace it).
            askForCovering();
            update();
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::PlatformSurface:
            // Unmapped windows are not covered; a new mapping tells its covering afresh.
            if (event->type() != QEvent::Show)
                m_covered = false;
            update();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowWatch::askForCovering()
{
#ifdef TARNEL_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection || !m_window->handle())
        return;
    const auto id = xcb_window_t(m_window->winId());
    // The id asked for is kept in a dynamic property. A new native window with a different id is
    // asked for again, while the same id is skipped.
    if (m_askedForCovering && property("coveringAskedFor").toUInt() == id)
        return;
    // Add to the events this client already receives for the window; never take any away.
    const xcb_get_window_attributes_cookie_t cookie = xcb_get_window_attributes(connection, id);
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> reply(
        xcb_get_window_attributes_reply(connection, cookie, nullptr), &free);
    if (!reply)
        return;
    const uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    // Registers under the current id. An entry left under an older id of the same window stays
    // until the watch is destroyed.
    CoveringFilter::instance().follow(id, this);
    m_askedForCovering = true;
    setProperty("coveringAskedFor", uint(id));
#endif
}

void WindowWatch::setCovered(bool covered)
{
    if (m_covered == covered)
        return;
    m_covered = covered;
    // update() emits only when seen flips. A covered change that leaves seen alone, such as while
    // minimised, still has to signal here so WindowSight.covered updates.
    if (!update())
        emit changed();
}

bool WindowWatch::update()
{
    // Example: a shown, exposed window that is fully covered reads seen false while covered is
    // true.
    const bool seen = m_window->isVisible() && m_window->isExposed()
                      && !(m_window->windowStates() & Qt::WindowMinimized) && !m_covered;
    if (seen == m_seen)
        return false;
    m_seen = seen;
    emit changed();
    return true;
}

WindowSight::WindowSight(QQuickItem *item) : QObject(item), m_item(item)
{
    connect(item, &QQuickItem::windowChanged, this, &WindowSight::follow);
    follow();
}

WindowSight *WindowSight::qmlAttachedProperties(QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qWarning("WindowSight is attached to items only");
        return nullptr;
    }
    return new WindowSight(item);
}

void WindowSight::follow()
{
    // Drops the link to the previous window's watch before following the new window. Without a
    // window, m_watch is null and both properties read false.
    disconnect(m_connection);
    m_watch = WindowWatch::of(m_item->window());
    if (m_watch)
        m_connection = connect(m_watch, &WindowWatch::changed, this, &WindowSight::refresh);
    refresh();
}

void WindowSight::refresh()
{
    const bool nowSeen = seen(), nowCovered = covered();
    // One signal serves both properties, so it fires when either value changes.
    if (nowSeen == m_seen && nowCovered == m_covered)
        return;
    m_seen = nowSeen;
    m_covered = nowCovered;
    emit seenChanged();
}

bool WindowSight::seen() const
{
    return m_watch && m_watch->seen();
}

bool WindowSight::covered() const
{
    return m_watch && m_watch->covered();
}

bool WindowSight::isSeen(QWindow *window)
{
    // Creates a watch if the window has none yet, and the constructor evaluates it at once, so the
    // first query already returns the current state.
    WindowWatch *watch = WindowWatch::of(window);
    return watch && watch->seen();
}
