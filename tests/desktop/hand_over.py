#!/usr/bin/python3
"""The edges of a start, with real processes on a private session bus (run under own-display).

    hand_over.py TARNEL_BINARY FAULTYFS_BINARY

- A first start whose command line names a file on a share that stopped answering still shows its
  window, which answers while the share stalls, and lists the files it named, in their order, once
  the share answers.
- A second start without a display hands its files to the window that is open and exits 0.
- A second start while the first window hangs (stopped) says so, opens a window of its own with
  its files, and the first window, once it runs again, does not list them a second time.
- A start without a display and without a window to hand over to says so and exits 1 (no abort).
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from gi.repository import Gio, GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import accessible  # noqa: E402
import pyatspi  # noqa: E402
from accessible import walk  # noqa: E402

app, faultyfs = (os.path.abspath(a) for a in sys.argv[1:3])
NAME = "org.tarnel.Tarnel"
TITLE = "Tarnel — Конвертер видео"
work = tempfile.mkdtemp(prefix="tarnel-hand-over.")
processes = []
volume = None


def cleanup():
    for p in processes:
        try:
            os.kill(p.pid, signal.SIGCONT)
        except ProcessLookupError:
            pass
        if p.poll() is None:
            p.terminate()
    for p in processes:
        try:
            p.wait(20)
        except subprocess.TimeoutExpired:
            p.kill()
    if volume is not None:
        # Asked to end, the program answers what waits in a stall and unmounts.
        write_rules("")
        volume.terminate()
        try:
            volume.wait(10)
        except subprocess.TimeoutExpired:
            volume.kill()
            volume.wait(10)
        if os.path.ismount(mount):
            command = ["umount", "-l", mount] if os.geteuid() == 0 else ["fusermount3", "-u", "-z", "-q", mount]
            subprocess.run(command, capture_output=True)
    shutil.rmtree(work, ignore_errors=True)


def fail(message):
    print(f"FAIL: {message}", flush=True)
    for p in processes:
        if getattr(p, "log", None) and os.path.exists(p.log):
            print(f"--- output of {p.args}:\n{open(p.log).read()}")
    cleanup()
    sys.exit(1)


def on_error(kind, value, trace):
    sys.__excepthook__(kind, value, trace)
    cleanup()
    sys.exit(1)


sys.excepthook = on_error


def pump(seconds):
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(what, probe, timeout=60.0):
    return accessible.wait_for(what, probe, fail, timeout, pause=lambda: pump(0.25))


def start(args, cwd=None, display=True, **extra):
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LIBGL_ALWAYS_SOFTWARE="1", **extra)
    if not display:
        for name in ["DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"]:
            env.pop(name, None)
    log = os.path.join(work, f"tarnel-{len(processes)}.log")
    p = subprocess.Popen([app, *args], cwd=cwd or work, env=env, stdin=subprocess.DEVNULL,
                         stdout=open(log, "w"), stderr=subprocess.STDOUT)
    p.log = log
    processes.append(p)
    return p


def output(p):
    return open(p.log).read()


def finished(p, timeout=60):
    try:
        return p.wait(timeout)
    except subprocess.TimeoutExpired:
        fail(f"{p.args} is still running after {timeout} s")


def has_owner(bus):
    return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                         GLib.Variant("(s)", (NAME,)), GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 20000,
                         None).unpack()[0]


def x_windows():
    """How many main windows of Tarnel the X server has (asks no application)."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    return tree.count(f'"{TITLE}"')


def frame_of(process):
    """The main window of one running Tarnel, found on the accessibility bus by its process id."""
    for a in pyatspi.Registry.getDesktop(0):
        try:
            if a is None or a.name != "tarnel" or a.get_process_id() != process.pid:
                continue
        except Exception:
            continue
        for node in walk(a):
            if node.getRoleName() == "frame" and node.name == TITLE:
                return node
    return None


def listed(frame):
    for node in walk(frame):
        if node.getRoleName() == "list" and node.name == "Файлы":
            return [row.name for row in walk(node) if row.getRoleName() == "list item"]
    return []


def wait_listed(process, expected, what):
    frame = wait_for(f"the window of {what}", lambda: frame_of(process))
    wait_for(f"{what}: {expected}", lambda: listed(frame) == expected)
    return frame


def write_rules(text):
    with open(rules + ".new", "w") as f:
        f.write(text)
    os.replace(rules + ".new", rules)


session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
media = os.path.join(work, "media")
os.makedirs(media)
for name in ["local.mkv", "second.mkv", "third.mkv", "fourth.mkv"]:
    with open(os.path.join(media, name), "w") as f:
        f.write("x")

# A share that stops answering: the faultyfs volume, its one file stalled in every operation.
backing, mount, rules = (os.path.join(work, n) for n in ["backing", "volume", "rules"])
os.makedirs(os.path.join(backing, "slow"))
os.makedirs(mount)
with open(os.path.join(backing, "slow", "stalled.mkv"), "w") as f:
    f.write("x")
write_rules("")
# Where FUSE's setuid helper is there, the mount also goes when the program dies unasked.
options = ["-o", "auto_unmount"] if shutil.which("fusermount3") else []
volume = subprocess.Popen([faultyfs, "--backing", backing, "--rules", rules, mount, *options])
deadline = time.time() + 20
while time.time() < deadline and not os.path.ismount(mount):
    time.sleep(0.05)
if not os.path.ismount(mount):
    volume = None
    print("SKIP: faultyfs did not mount", flush=True)
    cleanup()
    sys.exit(0)
os.stat(os.path.join(mount, "slow"))  # looked up once, so the stalled sibling holds nothing else
write_rules("stall\tany\t/slow/stalled.mkv\n")

# A. The first start: its window while the share stalls (it answers the accessibility bus: its
# main thread turns); the files named once the share answers.
first = start([os.path.join(mount, "slow", "stalled.mkv"), os.path.join(media, "local.mkv")])
wait_for("the first start to own the name", lambda: has_owner(session))
wait_for("the first window, with the share stalled", lambda: x_windows() == 1)
frame = wait_for("the first window on the accessibility bus, with the share stalled", lambda: frame_of(first))
pump(1)
if listed(frame) != [] or first.poll() is not None:
    fail(f"with the share stalled the first window lists {listed(frame)}")
write_rules("")
wait_listed(first, ["stalled.mkv", "local.mkv"], "the first start, the share answering again")
print("a file on a stalled share keeps no window from appearing; it is listed once the share answers", flush=True)

# B. A second start without a display: its file goes to the open window; it exits 0.
second = start(["second.mkv"], cwd=media, display=False, QT_LOGGING_RULES="tarnel.desktop=true")
status = finished(second)
if status != 0:
    fail(f"a second start without a display exited {status}")
if "handed 1 items to the running application" not in output(second):
    fail("the second start without a display does not say what it handed over")
wait_listed(first, ["stalled.mkv", "local.mkv", "second.mkv"], "the first window after a start without display")
print("a second start without a display hands its file over and exits 0", flush=True)

# C. The first window hangs: a second start waits for it, says it did not answer, and opens a
# window of its own with its file. The first, running again, drops the hand-over it was too late
# for: no file is listed in two windows.
os.kill(first.pid, signal.SIGSTOP)
third = start(["third.mkv"], cwd=media)
wait_for("the second start to say the first window did not answer",
         lambda: "открытое окно Tarnel не ответило" in output(third), timeout=90)
wait_for("a window of the second start", lambda: x_windows() == 2)
os.kill(first.pid, signal.SIGCONT)
wait_listed(third, ["third.mkv"], "the second start's own window")
# The first window takes calls again (a later start's file lands there) and has not listed the
# file it was too late for.
fourth = start(["fourth.mkv"], cwd=media)
if finished(fourth) != 0:
    fail(f"a start after the first window woke exited {fourth.returncode}")
wait_listed(first, ["stalled.mkv", "local.mkv", "second.mkv", "fourth.mkv"],
            "the first window after it woke")
pump(1)
if listed(frame_of(first)) != ["stalled.mkv", "local.mkv", "second.mkv", "fourth.mkv"]:
    fail(f"the first window lists {listed(frame_of(first))}")
print("a hung first window: the second says so, lists its file in its own window, the first does not", flush=True)

# D. Without a display and with no window open: a clear line, exit 1.
third.terminate()
finished(third)
first.terminate()
finished(first)
wait_for("the name to be released", lambda: not has_owner(session))
alone = start(["second.mkv"], cwd=media, display=False)
status = finished(alone)
if status != 1 or "нет дисплея" not in output(alone):
    fail(f"a start without display and without a window: exit {status}, {output(alone)!r}")
print("no display and no window to hand over to: exit 1 with a line that says why", flush=True)

cleanup()
print("PASS")
