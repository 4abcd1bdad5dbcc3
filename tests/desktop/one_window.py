#!/usr/bin/python3
"""One window per session, with real processes on a private session bus (run under own-display).

    one_window.py TARNEL_BINARY SERVICE_TEMPLATE

The first `tarnel` owns org.tarnel.Tarnel and shows its window; a second `tarnel` started with
files (relative to its own working folder) hands them to the first and exits 0 without a window
of its own; the first window's list shows them, and the second's desktop log, switched on, says
so. A start without files or with only missing files also exits 0, its log silent. A desktop's own calls of org.freedesktop.Application (Open, Activate,
ActivateAction) are answered. Then the D-Bus service file, installed in a bus of its own, starts
the application when a desktop asks that bus to open a file, and its window lists the file.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

import children

import pyatspi
from gi.repository import Gio, GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import accessible  # noqa: E402
from accessible import walk  # noqa: E402

app, template = sys.argv[1:3]
NAME = "org.tarnel.Tarnel"
PATH = "/org/tarnel/Tarnel"
IFACE = "org.freedesktop.Application"
TITLE = "Tarnel — Конвертер видео"
work = tempfile.mkdtemp(prefix="tarnel-one-window.")
processes = []


def cleanup():
    children.end_all(processes, work)


def fail(message):
    print(f"FAIL: {message}", flush=True)
    for p in processes:
        if getattr(p, "log", None) and os.path.exists(p.log):
            print(f"--- output of {p.args}:\n{open(p.log).read()}")
    cleanup()
    sys.exit(1)


def pump(seconds):
    """Serves this script's own D-Bus objects for a while."""
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(what, probe, timeout=120.0):
    return accessible.wait_for(what, probe, fail, timeout, pause=lambda: pump(0.25))


def env(**extra):
    e = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LIBGL_ALWAYS_SOFTWARE="1")
    e.update(extra)
    return e


def start(args, cwd, **extra):
    log = os.path.join(work, f"tarnel-{len(processes)}.log")
    p = subprocess.Popen([app, *args], cwd=cwd, env=env(**extra), stdin=subprocess.DEVNULL,
                         stdout=open(log, "w"), stderr=subprocess.STDOUT)
    p.log = log
    processes.append(p)
    return p


def finished(p, timeout=120):
    try:
        return p.wait(timeout)
    except subprocess.TimeoutExpired:
        fail(f"{p.args} is still running after {timeout} s (a window of its own?)")


def bus_call(bus, name, path, iface, method, args, reply=None):
    return bus.call_sync(name, path, iface, method, args,
                         GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE, 20000, None)


def has_owner(bus):
    return bus_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "NameHasOwner", GLib.Variant("(s)", (NAME,)), "(b)").unpack()[0]


def windows():
    """The main windows of every running Tarnel, as the accessibility bus and the X server see them."""
    frames = [node for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == "tarnel"
              for node in walk(a) if node.getRoleName() == "frame" and node.name == TITLE]
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    return frames, tree.count(f'"{TITLE}"')


def listed(frame):
    """The names of the rows in a window's file list."""
    for node in walk(frame):
        if node.getRoleName() == "list" and node.name == "Файлы":
            return [row.name for row in walk(node) if row.getRoleName() == "list item"]
    return []


def wait_listed(frame, expected, what):
    wait_for(f"{what}: {expected}", lambda: listed(frame) == expected)


# Media named on command lines: the list shows any file with a media extension.
media = os.path.join(work, "media")
os.makedirs(os.path.join(media, "folder"))
for name in ["first.mkv", "second.mkv", "folder/c.mp4", "folder/d.avi", "third.mkv", "opened.mkv"]:
    with open(os.path.join(media, name), "w") as f:
        f.write("x")
session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
if has_owner(session):
    fail(f"{NAME} is owned on the test's private bus before any start")

# The first start: the name and a window with its file.
first = start([os.path.join(media, "first.mkv")], cwd=work)
wait_for("the first start to own the name", lambda: has_owner(session))
frame = wait_for("the first window", lambda: windows()[0][0] if len(windows()[0]) == 1 else None)
wait_listed(frame, ["first.mkv"], "the first window's list")

# A second start, from another folder with relative names: its files land in the first window.
# Its desktop log, switched on, says what it handed over.
second = start(["second.mkv", "folder"], cwd=media, QT_LOGGING_RULES="tarnel.desktop=true")
status = finished(second)
if status != 0:
    fail(f"the second start exited {status}")
if "handed 2 items to the running application" not in open(second.log).read():
    fail("the second start's desktop log does not say what it handed over")
wait_listed(frame, ["first.mkv", "second.mkv", "c.mp4", "d.avi"], "the second start's files in the first list")
frames, x_windows = windows()
if len(frames) != 1 or x_windows != 1:
    fail(f"{len(frames)} accessible windows and {x_windows} X windows, one expected")
if first.poll() is not None:
    fail("the first start ended")
print("second start: exit 0, its files in the first window's list, one window", flush=True)

# Without files (the menu, the dock) and with only a missing file: exit 0, nothing added.
for args, note in [([], None), (["missing.mkv"], "пропущено «missing.mkv»")]:
    p = start(args, cwd=media)
    status = finished(p)
    output = open(p.log).read()
    if status != 0 or (note and note not in output):
        fail(f"tarnel {args}: exit {status}, output {output!r}")
    # The desktop log is silent unless switched on.
    if "handed" in output:
        fail(f"tarnel {args} logged without being asked: {output!r}")
time.sleep(1)
if listed(frame) != ["first.mkv", "second.mkv", "c.mp4", "d.avi"] or windows()[1] != 1:
    fail(f"a start without files changed the window: {listed(frame)}, {windows()[1]} windows")

# The desktop's own calls, as for an entry with DBusActivatable=true.
uri = Gio.File.new_for_path(os.path.join(media, "third.mkv")).get_uri()
bus_call(session, NAME, PATH, IFACE, "Open",
         GLib.Variant("(asa{sv})", ([uri, "relative.mkv"], {"activation-token": GLib.Variant("s", "t")})))
wait_listed(frame, ["first.mkv", "second.mkv", "c.mp4", "d.avi", "third.mkv"], "a file opened over D-Bus")
bus_call(session, NAME, PATH, IFACE, "Activate", GLib.Variant("(a{sv})", ({},)))
try:
    bus_call(session, NAME, PATH, IFACE, "ActivateAction", GLib.Variant("(sava{sv})", ("nothing", [], {})))
    fail("ActivateAction of an action that does not exist succeeded")
except GLib.Error as error:
    if "InvalidArgs" not in error.message:
        fail(f"ActivateAction: {error.message}")
print("Open, Activate and ActivateAction answered", flush=True)

# Ending the first frees the name.
first.send_signal(signal.SIGTERM)
finished(first)
wait_for("the name to be released", lambda: not has_owner(session))

# D-Bus activation: a bus of its own whose service folder holds our service file, pointed at
# this build's program. A desktop asks it to open a file; the bus starts Tarnel, whose window
# lists the file. The started program reaches the accessibility bus of the test's session.
services = os.path.join(work, "services")
os.makedirs(services)
with open(template) as f:
    service = f.read().replace("@TARNEL_EXEC@", app)
with open(os.path.join(services, f"{NAME}.service"), "w") as f:
    f.write(service)
config = os.path.join(work, "bus.conf")
with open(config, "w") as f:
    f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir={work}</listen>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
daemon = subprocess.Popen(["dbus-daemon", "--config-file", config, "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, text=True, env=env())
processes.append(daemon)
address = daemon.stdout.readline().strip()
activation = Gio.DBusConnection.new_for_address_sync(
    address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
    None, None)
# That bus points the started application at the accessibility bus of the test's session, as
# a session's own org.a11y.Bus does.
a11y = bus_call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, "(s)").unpack()[0]
node = Gio.DBusNodeInfo.new_for_xml("""<node><interface name="org.a11y.Bus">
  <method name="GetAddress"><arg type="s" direction="out"/></method></interface></node>""")


def a11y_call(connection, sender, path, iface, method, params, invocation):
    invocation.return_value(GLib.Variant("(s)", (a11y,)))


activation.register_object("/org/a11y/bus", node.interfaces[0], a11y_call, None, None)
bus_call(activation, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
         GLib.Variant("(su)", ("org.a11y.Bus", 4)), "(u)")
uri = Gio.File.new_for_path(os.path.join(media, "opened.mkv")).get_uri()
opened = []
activation.call(NAME, PATH, IFACE, "Open", GLib.Variant("(asa{sv})", ([uri], {})), None,
                Gio.DBusCallFlags.NONE, 30000, None, lambda c, r: opened.append(c.call_finish(r)))
wait_for("the activated application to answer Open", lambda: opened)
if not has_owner(activation):
    fail("the activated application does not own the name")
frame = wait_for("the activated window", lambda: windows()[0][0] if len(windows()[0]) == 1 else None)
wait_listed(frame, ["opened.mkv"], "the activated window's list")
print("D-Bus activation: the service started Tarnel, whose window lists the opened file", flush=True)
pid = bus_call(activation, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
               "GetConnectionUnixProcessID", GLib.Variant("(s)", (NAME,)), "(u)").unpack()[0]
os.kill(pid, signal.SIGTERM)
wait_for("the activated application to end", lambda: not has_owner(activation))
cleanup()
print("PASS")
