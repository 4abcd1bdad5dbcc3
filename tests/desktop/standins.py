#!/usr/bin/python3
"""Stand-in desktop services for the desktop tests.

Owns, on the session bus, the services named by the options and prints, one JSON object per line
on standard output, every call they receive; prints {"event": "ready"} once every name is owned.

  --notifications        org.freedesktop.Notifications (with body markup and actions)
  --file-manager         org.freedesktop.FileManager1 (ShowItems)
  --portal               org.freedesktop.portal.Desktop with org.freedesktop.portal.Inhibit
  --refusing-portal      the same, whose backend refuses (Response 2 on the request)
  --launcher             listens for com.canonical.Unity.LauncherEntry Update signals
  --login1 ADDRESS       org.freedesktop.login1 Manager.Inhibit on the bus at ADDRESS

Commands on standard input, one a line: "action ID KEY" emits ActionInvoked(ID, KEY);
"spoof ID KEY" emits the same signal, with the same path and interface, from another connection
that owns no name (as any program on the bus could).
"""
import argparse
import json
import os
import sys

from gi.repository import Gio, GLib

NOTIFICATIONS = """
<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/>
  </method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>
"""
FILE_MANAGER = """
<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>
"""
PORTAL = """
<node><interface name="org.freedesktop.portal.Inhibit">
  <method name="Inhibit">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="a{sv}" direction="in"/>
    <arg type="o" direction="out"/>
  </method>
</interface></node>
"""
REQUEST = """
<node><interface name="org.freedesktop.portal.Request">
  <method name="Close"/>
  <signal name="Response"><arg type="u"/><arg type="a{sv}"/></signal>
</interface></node>
"""
LOGIN1 = """
<node><interface name="org.freedesktop.login1.Manager">
  <method name="Inhibit">
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="h" direction="out"/>
  </method>
</interface></node>
"""


def emit(**event):
    print(json.dumps(event, ensure_ascii=False), flush=True)


def plain(value):
    return value.unpack() if isinstance(value, GLib.Variant) else value


parser = argparse.ArgumentParser()
parser.add_argument("--notifications", action="store_true")
parser.add_argument("--file-manager", action="store_true")
parser.add_argument("--portal", action="store_true")
parser.add_argument("--refusing-portal", action="store_true")
parser.add_argument("--launcher", action="store_true")
parser.add_argument("--login1")
options = parser.parse_args()

loop = GLib.MainLoop()
session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
pending = []
state = {"next_id": 0, "requests": {}}


def own(connection, name, xml, path, handler):
    info = Gio.DBusNodeInfo.new_for_xml(xml)
    connection.register_object(path, info.interfaces[0], handler, None, None)
    pending.append(name)

    def acquired(_connection, _name):
        pending.remove(name)
        if not pending:
            emit(event="ready")

    def lost(_connection, _name):
        emit(event="error", text=f"could not own {name}")
        loop.quit()

    Gio.bus_own_name_on_connection(connection, name, Gio.BusNameOwnerFlags.NONE, acquired, lost)


def on_notifications(connection, sender, path, interface, method, params, invocation):
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body", "body-markup"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "tests", "1", "1.2")))
    elif method == "Notify":
        app, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
        state["next_id"] += 1
        emit(event="notify", id=state["next_id"], app=app, replaces=replaces, icon=icon, summary=summary,
             body=body, actions=actions, hints={k: plain(v) for k, v in hints.items()}, timeout=timeout)
        invocation.return_value(GLib.Variant("(u)", (state["next_id"],)))
    else:
        invocation.return_value(None)


def on_file_manager(connection, sender, path, interface, method, params, invocation):
    uris, _startup = params.unpack()
    emit(event="show", uris=uris)
    invocation.return_value(None)


def on_request(connection, sender, path, interface, method, params, invocation):
    registration = state["requests"].pop(path, None)
    if registration is not None:
        connection.unregister_object(registration)
    emit(event="release", by="portal", handle=path)
    invocation.return_value(None)


def on_portal(connection, sender, path, interface, method, params, invocation):
    window, flags, opts = params.unpack()
    token = opts.get("handle_token", "t%d" % len(state["requests"]))
    handle = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender[1:].replace(".", "_"), token)
    info = Gio.DBusNodeInfo.new_for_xml(REQUEST)
    state["requests"][handle] = connection.register_object(handle, info.interfaces[0], on_request, None, None)
    emit(event="inhibit", by="portal", flags=flags, reason=opts.get("reason", ""), handle=handle,
         refused=options.refusing_portal)
    invocation.return_value(GLib.Variant("(o)", (handle,)))
    if options.refusing_portal:
        connection.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response",
                               GLib.Variant("(ua{sv})", (2, {})))
        state["requests"].pop(handle, None)


def on_login1(connection, sender, path, interface, method, params, invocation):
    what, who, why, mode = params.unpack()
    read_end, write_end = os.pipe()
    emit(event="inhibit", by="login1", what=what, who=who, why=why, mode=mode)

    def closed(fd, _condition):
        if not os.read(fd, 1):
            os.close(fd)
            emit(event="release", by="login1")
            return False
        return True

    GLib.io_add_watch(read_end, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, closed)
    fds = Gio.UnixFDList.new()
    fds.append(write_end)
    os.close(write_end)
    invocation.return_value_with_unix_fd_list(GLib.Variant("(h)", (0,)), fds)


def on_update(connection, sender, path, interface, signal, params):
    uri, properties = params.unpack()
    emit(event="update", uri=uri, props=properties)


def on_command(source, _condition):
    # Read what is there, not a line: commands sent together come in one read.
    data = os.read(sys.stdin.fileno(), 4096)
    if not data:
        loop.quit()
        return False
    state["input"] = state.get("input", b"") + data
    *lines, state["input"] = state["input"].split(b"\n")
    for line in lines:
        words = line.decode().split()
        if words and words[0] in ("action", "spoof"):
            sender = session if words[0] == "action" else stranger()
            sender.emit_signal(None, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                               "ActionInvoked", GLib.Variant("(us)", (int(words[1]), words[2])))
            sender.flush_sync(None)
            emit(event="sent", kind=words[0], id=int(words[1]), key=words[2])
    return True


def stranger():
    if "stranger" not in state:
        state["stranger"] = Gio.DBusConnection.new_for_address_sync(
            Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None),
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
    return state["stranger"]


if options.launcher:
    session.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                             Gio.DBusSignalFlags.NONE, on_update)
if options.notifications:
    own(session, "org.freedesktop.Notifications", NOTIFICATIONS, "/org/freedesktop/Notifications",
        on_notifications)
if options.file_manager:
    own(session, "org.freedesktop.FileManager1", FILE_MANAGER, "/org/freedesktop/FileManager1",
        on_file_manager)
if options.portal or options.refusing_portal:
    own(session, "org.freedesktop.portal.Desktop", PORTAL, "/org/freedesktop/portal/desktop", on_portal)
if options.login1:
    system = Gio.DBusConnection.new_for_address_sync(
        options.login1,
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    own(system, "org.freedesktop.login1", LOGIN1, "/org/freedesktop/login1", on_login1)
if not pending:
    emit(event="ready")
GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_command)
loop.run()
