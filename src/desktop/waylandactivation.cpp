#include "waylandactivation.h"

#include "desktoplog.h"
#include "firstexposure.h"

#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#ifdef TARNEL_WAYLAND_ACTIVATION
// Qt's platform interface is the one piece of Qt's private API this application uses, and this
// file is its one user: Qt 6.4 has no public call that gives the Wayland objects a token request
// names (the display, the seat and serial of the last input, a window's surface). The build
// leaves this file's Wayland half out when the header is not installed.
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

#include <algorithm>
#include <cstring>
#include <vector>
#endif

#include <utility>

namespace WaylandActivation {

namespace {

void activateNow(QWindow *window, const QString &token)
{
    // Qt's Wayland client reads the token from the environment while it makes the window's
    // activation request; it is used up then, and no program started later inherits it.
    qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    window->requestActivate();
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qCInfo(lcDesktop) << "asked to be activated with token" << token;
}

} // namespace

void activateWithToken(QWindow *window, const QString &token)
{
    if (!window || token.isEmpty())
        return;
    if (window->isExposed()) {
        activateNow(window, token);
        return;
    }
    // The window draws its first frame while its exposure is handled (Qt Quick's render thread
    // holds the window's thread until that frame is handed over), so the request goes out in the
    // next turn of the event loop.
    whenExposed(window, [window, token] {
        QTimer::singleShot(0, window, [window, token] { activateNow(window, token); });
    });
}

#ifdef TARNEL_WAYLAND_ACTIVATION

namespace {

// One request for a token: answered once, by the compositor's token or by its timer.
class TokenRequest : public QObject
{
public:
    TokenRequest(std::function<void(const QString &)> done, std::chrono::milliseconds wait) : m_done(std::move(done))
    {
        QTimer::singleShot(wait, this, [this, wait] {
            qCInfo(lcDesktop) << "no activation token from the compositor within" << wait.count() << "ms";
            answer(QString());
        });
    }

    void send(xdg_activation_v1 *manager, wl_display *display, wl_seat *seat, uint32_t serial, wl_surface *surface);

    void answer(const QString &token)
    {
        if (m_answered)
            return;
        m_answered = true;
        if (m_token) {
            xdg_activation_token_v1_destroy(m_token);
            m_token = nullptr;
        }
        deleteLater();
        std::exchange(m_done, {})(token);
    }

private:
    static void tokenDone(void *data, xdg_activation_token_v1 *, const char *token)
    {
        static_cast<TokenRequest *>(data)->answer(QString::fromUtf8(token));
    }
    static constexpr xdg_activation_token_v1_listener tokenListener{&TokenRequest::tokenDone};

    std::function<void(const QString &)> m_done;
    xdg_activation_token_v1 *m_token = nullptr;
    bool m_answered = false;
};

void TokenRequest::send(xdg_activation_v1 *manager, wl_display *display, wl_seat *seat, uint32_t serial,
                        wl_surface *surface)
{
    m_token = xdg_activation_v1_get_activation_token(manager);
    xdg_activation_token_v1_add_listener(m_token, &tokenListener, this);
    // The input that asked for it, and the window it came to: without them a compositor that
    // prevents focus stealing may give a token that activates nothing.
    if (seat && serial != 0)
        xdg_activation_token_v1_set_serial(m_token, serial, seat);
    if (surface)
        xdg_activation_token_v1_set_surface(m_token, surface);
    xdg_activation_token_v1_commit(m_token);
    wl_display_flush(display);
}

// The compositor's xdg-activation global, looked for once in a registry of this application's
// own. Its objects are on the display's default queue: Qt's own dispatch of that queue on the
// main thread delivers their events, so nothing here reads the display or waits for it.
struct Compositor
{
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    xdg_activation_v1 *manager = nullptr;
    bool hasSeat = false;
    bool listed = false;
    std::vector<QPointer<TokenRequest>> waiting;
};

Compositor compositor;

QPlatformNativeInterface *native()
{
    return QGuiApplication::platformNativeInterface();
}

void send(TokenRequest *request)
{
    if (!compositor.manager) {
        request->answer(QString());
        return;
    }
    QPlatformNativeInterface *platform = native();
    // Qt reads the seat and the serial of the last input from its input device, which it has
    // only where the compositor offers a seat; the serial is 0 before any input.
    wl_seat *seat = nullptr;
    uint32_t serial = 0;
    if (compositor.hasSeat) {
        seat = static_cast<wl_seat *>(platform->nativeResourceForIntegration("wl_seat"));
        serial = uint32_t(quintptr(platform->nativeResourceForIntegration("serial")));
    }
    QWindow *window = QGuiApplication::focusWindow();
    wl_surface *surface = window && window->handle()
                              ? static_cast<wl_surface *>(platform->nativeResourceForWindow("surface", window))
                              : nullptr;
    qCInfo(lcDesktop) << "asking the compositor for an activation token: serial" << serial << "seat"
                      << (seat != nullptr) << "surface" << (surface != nullptr);
    request->send(compositor.manager, compositor.display, seat, serial, surface);
}

void global(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0 && !compositor.manager) {
        compositor.manager = static_cast<xdg_activation_v1 *>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, std::min<uint32_t>(version, 1)));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        compositor.hasSeat = true;
    }
}

void globalRemoved(void *, wl_registry *, uint32_t) {}

constexpr wl_registry_listener registryListener{&global, &globalRemoved};

void listed(void *, wl_callback *callback, uint32_t)
{
    wl_callback_destroy(callback);
    compositor.listed = true;
    if (!compositor.manager)
        qCInfo(lcDesktop) << "the compositor offers no xdg-activation: no activation tokens";
    for (const QPointer<TokenRequest> &request : std::exchange(compositor.waiting, {})) {
        if (request)
            send(request);
    }
}

constexpr wl_callback_listener listedListener{&listed};

wl_display *display()
{
    return supported() ? static_cast<wl_display *>(native()->nativeResourceForIntegration("wl_display")) : nullptr;
}

} // namespace

bool supported()
{
    return QGuiApplication::platformName() == QLatin1String("wayland") && native();
}

void requestToken(std::function<void(const QString &)> done, std::chrono::milliseconds wait)
{
    wl_display *shown = display();
    if (!shown) {
        done(QString());
        return;
    }
    if (compositor.display != shown) {
        compositor = Compositor{};
        compositor.display = shown;
        compositor.registry = wl_display_get_registry(shown);
        wl_registry_add_listener(compositor.registry, &registryListener, nullptr);
        // Every global is announced before the answer to a sync sent after the registry's request.
        wl_callback_add_listener(wl_display_sync(shown), &listedListener, nullptr);
        wl_display_flush(shown);
    }
    auto *request = new TokenRequest(std::move(done), wait);
    if (compositor.listed)
        send(request);
    else
        compositor.waiting.emplace_back(request);
}

#else

bool supported()
{
    return false;
}

void requestToken(std::function<void(const QString &)> done, std::chrono::milliseconds)
{
    done(QString());
}

#endif

} // namespace WaylandActivation
