/*
 * Handles startup notification and activation, both for this process's own launch and for programs
 * it launches. capture keeps the startup id and activation token from the environment. launchData
 * hands them out as platform data. activate uses such data to show a window and ask for focus:
 * from the X11 window manager with a time, from the Wayland compositor with a token, or else
 * through Qt. It then ends the launch's feedback once the window is exposed. A filter on the
 * application records the time of the latest user input, which startupIdForUserAction puts into
 * the new ids it announces on the root window.
 */
#include "launchfeedback.h"

#include "desktoplog.h"
#include "firstexposure.h"
#include "waylandactivation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QRegularExpression>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace LaunchFeedback {

namespace {

QString capturedStartupId;
QString capturedToken;
// Atomic so lastUserTime can read it without a lock, whatever thread calls it.
std::atomic<quint32> userTime{0};

xcb_connection_t *x11Connection()
{
    // Only the xcb platform has an X connection. Elsewhere this gives null, and every X11 path is
    // skipped.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t *connection)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The first screen's root is used. A display that reports no screens gives XCB_WINDOW_NONE.
    return screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // A blocking round trip. only_if_exists is 0, so a missing atom is created. A failed request
    // gives XCB_ATOM_NONE.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    return result;
}

// A startup-notification message goes to the root window in client messages of 20 bytes, the
// first of type _NET_STARTUP_INFO_BEGIN, the rest _NET_STARTUP_INFO; its final NUL ends it.
void sendStartupMessage(xcb_connection_t *connection, const QByteArray &message)
{
    const xcb_window_t root = rootOf(connection);
    if (root == XCB_WINDOW_NONE)
        return;
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    // The terminating NUL is sent too. A 39-byte message becomes 40 bytes, which is two events. A
    // 40-byte one becomes 41 bytes, which is three events, the last carrying only the NUL and zero
    // padding from the zero-initialised event.
    const QByteArray bytes = message + '\0';
    for (qsizetype sent = 0; sent < bytes.size(); sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = root;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, bytes.constData() + sent, std::min<qsizetype>(20, bytes.size() - sent));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&event));
    }
    xcb_flush(connection);
}

// Asks the window manager to activate `window` as the application would after a user's action at
// `time` (_NET_ACTIVE_WINDOW, source 1: an application; the time lets a window manager that
// prevents focus stealing tell a request the user made from one made behind their back).
void requestActivation(xcb_connection_t *connection, xcb_window_t window, quint32 time)
{
    const xcb_window_t root = rootOf(connection);
    const xcb_atom_t userTimeAtom = atom(connection, "_NET_WM_USER_TIME");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, userTimeAtom, XCB_ATOM_CARDINAL, 32, 1, &time);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(connection, "_NET_ACTIVE_WINDOW");
    // The fields are: source 1 (an application), the action's time, and the currently active
    // window, given here as none.
    event.data.data32[0] = 1;
    event.data.data32[1] = time;
    event.data.data32[2] = XCB_WINDOW_NONE;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

// Installed on the application object, so it sees events for every object. It only records the
// time and never consumes an event.
class UserTimeFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchEnd:
            // Every window of the application sees the event first (then its items): the
            // window's copy is enough.
            if (qobject_cast<QWindow *>(watched)) {
                // Cut to 32 bits, the width of an X server time. An event without a timestamp (0)
                // leaves the last recorded time in place.
                const quint32 time = quint32(static_cast<QInputEvent *>(event)->timestamp());
                if (time != 0)
                    userTime.store(time, std::memory_order_relaxed);
            }
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

void capture()
{
    // An unset variable reads as an empty string, which launchData leaves out and activate treats
    // as no launch.
    capturedStartupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    capturedToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    // The token is this launch's alone: used once the window is on the screen, never by Qt
    // before then (a compositor ignores it for a window not shown yet, and it is used up), nor
    // inherited by the programs this one starts.
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

QVariantMap launchData()
{
    QVariantMap data;
    if (!capturedStartupId.isEmpty())
        data.insert(QStringLiteral("desktop-startup-id"), capturedStartupId);
    if (!capturedToken.isEmpty())
        data.insert(QStringLiteral("activation-token"), capturedToken);
    return data;
}

std::optional<quint32> timeOf(const QString &startupId)
{
    // Anchored at the end: in "x-12_TIME345" only 345 is taken. An id without trailing _TIME
    // digits gives nothing, and so do digits too large for 32 bits, because toUInt fails.
    static const QRegularExpression time(QStringLiteral("_TIME(\\d+)$"));
    const QRegularExpressionMatch match = time.match(startupId);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const quint32 value = match.captured(1).toUInt(&ok);
    return ok ? std::optional<quint32>(value) : std::nullopt;
}

QByteArray startupMessage(const QByteArray &kind, const QList<std::pair<QByteArray, QString>> &fields)
{
    QByteArray message = kind + ':';
    for (const auto &[key, text] : fields) {
        QByteArray value = text.toUtf8();
        // Examples: NAME "My App" is written as NAME="My App", and a\b as "a\\b" (backslashes are
        // escaped before quotes). Values without these characters stay unquoted.
        if (value.contains(' ') || value.contains('"') || value.contains('\\'))
            value = '"' + value.replace('\\', "\\\\").replace('"', "\\\"") + '"';
        message += ' ' + key + '=' + value;
    }
    return message;
}

QByteArray removeMessage(const QString &startupId)
{
    return startupMessage("remove", {{"ID", startupId}});
}

void finish(const QString &startupId)
{
    // An empty id means there is no X11 launch to end.
    if (startupId.isEmpty())
        return;
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    sendStartupMessage(connection, removeMessage(startupId));
    qCInfo(lcDesktop) << "launch feedback finished:" << startupId;
}

void activate(QWindow *window, const QVariantMap &platformData)
{
    if (!window)
        return;
    const QString startupId = platformData.value(QStringLiteral("desktop-startup-id")).toString();
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    // Only the minimized flag is removed, so a maximized or fullscreen state survives.
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    xcb_connection_t *connection = x11Connection();
    // The time comes from the startup id if there is one, otherwise from the token, parsed the
    // same way.
    const std::optional<quint32> time = timeOf(startupId.isEmpty() ? token : startupId);
    // X11 with a time uses _NET_ACTIVE_WINDOW with that time. Otherwise Wayland with a token
    // activates with the token. Every other case, such as X11 without a time or Wayland without a
    // token, falls back to Qt's requestActivate.
    if (connection && time)
        requestActivation(connection, xcb_window_t(window->winId()), *time);
    else if (!token.isEmpty() && QGuiApplication::platformName() == QLatin1String("wayland"))
        WaylandActivation::activateWithToken(window, token);
    else
        window->requestActivate();
    if (startupId.isEmpty())
        return;
    // Not on the screen yet: ended as it gets there.
    whenExposed(window, [startupId] { finish(startupId); });
}

void trackUserTime(QGuiApplication *app)
{
    // Parented to app, so the filter is destroyed with the application.
    app->installEventFilter(new UserTimeFilter(app));
}

quint32 lastUserTime()
{
    return userTime.load(std::memory_order_relaxed);
}

QString startupIdForUserAction(const QString &purpose, const QString &name)
{
    const quint32 time = lastUserTime();
    xcb_connection_t *connection = x11Connection();
    // Before any input, or off X11, no id is made and the caller launches without one.
    if (time == 0 || !connection)
        return {};
    static std::atomic<int> counter{0};
    // For process 4321, on the third call with purpose "open" and time 98765, the part after the
    // prefix is 4321-3-open_TIME98765. The counter keeps ids from the same pid, purpose and time
    // distinct.
    const QString id = QStringLiteral("tarnel-%1-%2-%3_TIME%4")
                           .arg(QCoreApplication::applicationPid())
                           .arg(++counter)
                           .arg(purpose)
                           .arg(time);
    // Announced before the id is returned, so the window manager knows the launch before the other
    // program's window maps.
    sendStartupMessage(connection, startupMessage("new", {{"ID", id}, {"NAME", name}, {"SCREEN", QStringLiteral("0")}}));
    qCInfo(lcDesktop) << "launch begun:" << id;
    return id;
}

} // namespace LaunchFeedback
