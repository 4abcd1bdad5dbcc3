// Watches an X display for tests: every top-level window mapped (with its title) and every
// startup-notification message sent to the root window, one line each on standard output,
// with the monotonic time in milliseconds:
//   <ms> map 0x<window> <title>
//   <ms> msg <message>
// Runs until killed.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Milliseconds on the monotonic clock, which wall-clock changes do not move, so the times on
// different lines can be subtracted; e.g. tv_sec 5 and tv_nsec 250000000 give 5000 + 250 = 5250.
long long now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// Interns with only_if_exists 0, so the server creates the atom if no client has yet; a failed
// request gives XCB_ATOM_NONE, and freeing a null reply does nothing.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

std::string title(xcb_connection_t *c, xcb_window_t w, xcb_atom_t netName, xcb_atom_t utf8)
{
    // The EWMH title in UTF8_STRING is tried first, then the older WM_NAME as STRING; the first
    // non-empty value wins. The length 1024 counts 32-bit units, so at most 4096 bytes are read.
    for (auto [property, type] : {std::pair{netName, utf8}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
        xcb_get_property_reply_t *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1024), nullptr);
        if (r && xcb_get_property_value_length(r) > 0) {
            std::string s(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
            std::free(r);
            return s;
        }
        std::free(r);
    }
    // Neither property set: the map line then ends with the window id and a space.
    return {};
}

} // namespace

int main()
{
    // Line buffering, so a test reading through a pipe gets each line when it is printed rather
    // than when a block fills.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "xwatch: no display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // SUBSTRUCTURE_NOTIFY on the root reports the mapping of the root's children, the top-level
    // windows. PROPERTY_CHANGE makes client messages sent to the root with that event mask reach
    // this client.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    // Once the line "ready" is out, the event mask is in force, so a test can start its window or
    // launch after reading it.
    xcb_flush(c);
    std::printf("%lld ready\n", now());
    std::string message;
    // A null event means the connection broke, which ends the loop and the program.
    while (xcb_generic_event_t *e = xcb_wait_for_event(c)) {
        // The high bit only marks events sent by another client, which is how client messages
        // arrive; masking it handles both kinds alike.
        switch (e->response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
            auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
            // Override-redirect windows such as menus and tooltips are not reported.
            if (!m->override_redirect)
                std::printf("%lld map 0x%x %s\n", now(), m->window, title(c, m->window, netName, utf8).c_str());
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
            if (m->format != 8 || (m->type != begin && m->type != more))
                break;
            // A BEGIN piece starts a new message and drops any unfinished one.
            if (m->type == begin)
                message.clear();
            const char *bytes = reinterpret_cast<const char *>(m->data.data8);
            // A piece holds 20 bytes with no terminator when full. A 45-byte message comes as 20,
            // 20 and 5 bytes plus NUL: n is 20, 20, then 5 < 20, so it prints. A message of
            // exactly 40 bytes prints on a third piece with n = 0.
            const size_t n = strnlen(bytes, 20);
            message.append(bytes, n);
            if (n < 20) { // the message's final NUL came
                std::printf("%lld msg %s\n", now(), message.c_str());
                message.clear();
            }
            break;
        }
        default:
            break;
        }
        // The event was allocated by xcb for this caller and must be freed by it.
        std::free(e);
    }
    return 0;
}
