#pragma once

#include <QString>

class QWindow;

#include <chrono>
#include <functional>

// The right to come to the front on Wayland. A compositor lets a window take the focus only with
// an xdg-activation token it has handed out, and it hands one out to a client for an input event
// of that client (the click that asked for it). The application asks for a token when the user's
// action here opens another program's window (the file manager's), and that program presents its
// window with it.
namespace WaylandActivation {

// True when this build speaks xdg-activation and the application runs as a Wayland client.
bool supported();

// Asks the compositor for a token for the user's last input in this application (its seat and
// serial, and the window that has the focus). `done` is called once, later and on this thread,
// with the token, or with an empty string when there is none to give: another platform, a
// compositor without xdg-activation, one that refuses (no input yet, a stale serial) or does
// not answer within `wait`. Nothing is ever waited for on this thread.
void requestToken(std::function<void(const QString &token)> done,
                  std::chrono::milliseconds wait = std::chrono::milliseconds(500));

// Asks for `window` to be activated with `token` (a launch's, or one another program handed
// over), through Qt's own use of XDG_ACTIVATION_TOKEN. A compositor honours a token only for a
// window already on the screen: a window not shown yet asks once its first frame is there.
void activateWithToken(QWindow *window, const QString &token);

} // namespace WaylandActivation
