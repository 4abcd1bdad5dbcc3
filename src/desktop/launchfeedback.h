#pragma once

#include <QString>
#include <QVariantMap>

#include <QList>

#include <optional>
#include <utility>

class QGuiApplication;
class QWindow;

// The desktop's launch feedback (the busy cursor, the launcher's spinner) and the right to come
// to the front that a launch carries. On X11 a launch is named by a startup-notification id
// (DESKTOP_STARTUP_ID, or `desktop-startup-id` in a D-Bus activation's platform data), whose
// "_TIME<n>" part is the X server time of the click that launched it; the launched application
// ends the feedback with a "remove" message once its window shows, and asks for the focus with
// that time. On Wayland a launch carries an xdg-activation token, which the window hands to the
// compositor when it asks to be activated.
namespace LaunchFeedback {

// The ids this process was launched with, read from the environment. Call first thing in main:
// Qt's X11 plugin removes DESKTOP_STARTUP_ID from the environment while the application object
// is made. XDG_ACTIVATION_TOKEN is taken out of the environment here: the window uses it once it
// is on the screen (activate), and no program started later inherits it.
void capture();

// The ids captured at start, as the platform data of org.freedesktop.Application calls
// (`desktop-startup-id`, `activation-token`); empty entries are left out.
QVariantMap launchData();

// The X server time in a startup id ("…_TIME123456"), when it has one.
std::optional<quint32> timeOf(const QString &startupId);

// A startup-notification message: its kind and its KEY=value fields, each value quoted as the
// protocol asks when it holds a space, a quote or a backslash ("remove: ID=…").
QByteArray startupMessage(const QByteArray &kind, const QList<std::pair<QByteArray, QString>> &fields);
// The message that ends the feedback of `startupId`.
QByteArray removeMessage(const QString &startupId);

// Ends the launch feedback of `startupId` on the X11 display the application uses. Nothing on
// other platforms (a Wayland compositor ends it when the token is used or the window maps).
void finish(const QString &startupId);

// Shows `window` and asks for the focus on behalf of the launch described by `platformData`
// (its startup id on X11, its activation token on Wayland, used once the window's first frame
// is on the screen), so that a window manager that prevents focus stealing hands the focus
// over; ends that launch's feedback once the window shows.
void activate(QWindow *window, const QVariantMap &platformData);

// Remembers the time of the user's last click or key press in this application (the X server's
// time on X11, which a startup id given to another program carries).
void trackUserTime(QGuiApplication *app);
// That time; 0 before any input.
quint32 lastUserTime();

// Begins the launch of another program's window (started, or asked over D-Bus) for the user's
// last action here, and returns its startup id: on X11 the id carries that action's time and a
// "new:" message announces it (named `name` in the feedback), so the window manager knows the
// launch when the window maps and lets it come to the front; that program ends the feedback.
// Empty where there is none to give (no input yet, another platform).
QString startupIdForUserAction(const QString &purpose, const QString &name);

} // namespace LaunchFeedback
