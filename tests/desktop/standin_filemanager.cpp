// A stand-in file manager for tests, shaped like the ones desktops run: one long-lived process
// that owns org.freedesktop.FileManager1 on the session bus and already has a window open; each
// ShowItems opens another window of the same group. Like a GTK file manager it takes the
// startup id it is given: the window carries it (_NET_STARTUP_ID) and the time in it
// (_NET_WM_USER_TIME), and the launch feedback is ended once the window is mapped. Prints
// "shown 0x<window> <startup id>" for each window it opens.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_connection_t *x;
xcb_window_t root;
xcb_window_t leader;

xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

void setText(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const QByteArray &text)
{
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, w, property, type, 8, text.size(), text.constData());
}

void sendRemove(const QByteArray &id)
{
    const QByteArray message = "remove: ID=" + id + '\0';
    for (qsizetype sent = 0; sent < message.size(); sent += 20) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 8;
        e.window = root;
        e.type = atom(sent == 0 ? "_NET_STARTUP_INFO_BEGIN" : "_NET_STARTUP_INFO");
        std::memcpy(e.data.data8, message.constData() + sent, std::min<qsizetype>(20, message.size() - sent));
        xcb_send_event(x, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&e));
    }
}

xcb_window_t openWindow(const QByteArray &title, const QByteArray &startupId)
{
    const xcb_window_t w = xcb_generate_id(x);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t values[] = {screen->white_pixel};
    xcb_create_window(x, XCB_COPY_FROM_PARENT, w, root, 100, 100, 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, values);
    setText(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    setText(w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), title);
    setText(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, QByteArray("standin-filemanager\0Standin-filemanager\0", 40));
    // One group, like the windows of one GTK process: WM_HINTS with input and the group leader.
    const uint32_t hints[9] = {1u | (1u << 6), 1, 0, 0, 0, 0, 0, 0, leader};
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, w, atom("WM_CLIENT_LEADER"), XCB_ATOM_WINDOW, 32, 1, &leader);
    if (!startupId.isEmpty()) {
        setText(w, atom("_NET_STARTUP_ID"), atom("UTF8_STRING"), startupId);
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("_TIME(\\d+)$")).match(QString::fromUtf8(startupId));
        if (m.hasMatch()) {
            const uint32_t time = m.captured(1).toUInt();
            xcb_change_property(x, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1, &time);
        }
    }
    xcb_map_window(x, w);
    if (!startupId.isEmpty())
        sendRemove(startupId);
    xcb_flush(x);
    std::printf("shown 0x%x %s\n", w, startupId.constData());
    return w;
}

} // namespace

class FileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        openWindow("stand-in file manager: " + uris.value(0).toUtf8(), startupId.toUtf8());
    }
    void ShowFolders(const QStringList &uris, const QString &startupId) { ShowItems(uris, startupId); }
    void ShowItemProperties(const QStringList &uris, const QString &startupId) { ShowItems(uris, startupId); }
};

int main(int argc, char *argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x))
        return 1;
    root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    leader = xcb_generate_id(x);
    xcb_create_window(x, XCB_COPY_FROM_PARENT, leader, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // Drain the connection's events as they come (nothing here needs them).
    QSocketNotifier events(xcb_get_file_descriptor(x), QSocketNotifier::Read);
    QObject::connect(&events, &QSocketNotifier::activated, [] {
        while (xcb_generic_event_t *e = xcb_poll_for_event(x))
            std::free(e);
    });
    openWindow("stand-in file manager", {});
    FileManager manager;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
        return 1;
    std::printf("serving\n");
    return app.exec();
}

#include "standin_filemanager.moc"
