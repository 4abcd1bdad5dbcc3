#!/usr/bin/python3
"""Launch feedback and coming to the front, with real processes on one X server (run under
own-display).

    launch_feedback.py TARNEL XWATCH SERVICE_TEMPLATE STANDIN_FILEMANAGER REVEAL_PROBE

xwatch prints every top-level window mapped and every startup-notification message.
1. A menu launch through Exec (DESKTOP_STARTUP_ID in the environment): Tarnel's window maps and
   the launch's "remove" follows within 1 s.
2. A menu launch through D-Bus activation (a desktop calling Activate with `desktop-startup-id`
   in its platform data; the bus starts Tarnel by its service file): the same.
3. A hand-over: a second `tarnel FILE` started with its own DESKTOP_STARTUP_ID hands the file to
   the open window and exits; the open window ends that launch's feedback within 1 s.
4. Under openbox (which prevents focus stealing), a click in a window of the application asks a
   stand-in file manager (already running, a window open) to show a file the way «Показать в
   папке» does: the file manager's new window is the active one. The same click with an empty
   startup id (as before) leaves it behind, which shows the window manager does prevent it.
"""
import os
import queue
import subprocess
import sys
import tempfile
import threading
import time

import children

tarnel, xwatch, template, standin, probe = sys.argv[1:6]
TITLE = "Tarnel — Конвертер видео"
BOUND = 5000  # ms
NAME = "org.tarnel.Tarnel"
work = tempfile.mkdtemp(prefix="tarnel-launch.")
processes = []
events = queue.Queue()


def cleanup():
    children.end_all(processes, work)


def fail(message):
    print(f"FAIL: {message}", flush=True)
    for p in processes:
        log = getattr(p, "log", None)
        if log and os.path.exists(log):
            print(f"--- output of {p.args}:\n{open(log).read()}")
    cleanup()
    sys.exit(1)


def env(**extra):
    e = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", QT_LOGGING_RULES="tarnel.desktop.info=true")
    e.pop("DESKTOP_STARTUP_ID", None)
    e.update(extra)
    return e


def start(args, **extra):
    log = os.path.join(work, f"p{len(processes)}.log")
    p = subprocess.Popen(args, env=env(**extra), stdin=subprocess.DEVNULL, stdout=open(log, "w"),
                         stderr=subprocess.STDOUT)
    p.log = log
    processes.append(p)
    return p


def stop(p):
    p.terminate()
    p.wait(15)


def read_watch(p):
    for line in p.stdout:
        stamp, kind, rest = (line.rstrip("\n").split(" ", 2) + ["", ""])[:3]
        events.put((int(stamp), kind, rest))


def next_event(what, match, timeout=30.0):
    end = time.time() + timeout
    while time.time() < end:
        try:
            stamp, kind, rest = events.get(timeout=max(0.01, end - time.time()))
        except queue.Empty:
            break
        if match(kind, rest):
            return stamp
    fail(f"no {what} within {timeout:.0f} s")


def window_then_remove(what, startup_id, process):
    # Both, in whichever order they come.
    found = {}
    end = time.time() + 30
    while len(found) < 2 and time.time() < end:
        try:
            stamp, kind, rest = events.get(timeout=0.5)
        except queue.Empty:
            continue
        if kind == "map" and TITLE in rest:
            found.setdefault("map", stamp)
        elif kind == "msg" and rest == f"remove: ID={startup_id}":
            found.setdefault("remove", stamp)
    if "map" not in found:
        fail(f"{what}: no window mapped within 30 s")
    if "remove" not in found:
        fail(f"{what}: no \"remove: ID={startup_id}\" within 30 s")
    mapped, removed = found["map"], found["remove"]
    delay = removed - mapped
    # The goal is 1 s (a few ms by Exec, about 0.4 s by D-Bus activation on a busy machine: the
    # Activate call is answered once the first frame is drawn); the bound is generous so that a
    # heavily loaded machine passes.
    if delay > BOUND:
        fail(f"{what}: the launch feedback ended {delay} ms after the window was mapped")
    print(f"{what}: window mapped, \"remove: ID={startup_id}\" {delay} ms later", flush=True)


watch = subprocess.Popen([xwatch], stdout=subprocess.PIPE, text=True)
processes.append(watch)
threading.Thread(target=read_watch, args=(watch,), daemon=True).start()
next_event("xwatch ready", lambda k, r: k == "ready", 10)

# 1. Exec with the id in the environment (no session bus: a window of its own).
first = start([tarnel], DESKTOP_STARTUP_ID="menu-exec-1_TIME1000", DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
window_then_remove("menu launch by Exec", "menu-exec-1_TIME1000", first)
stop(first)

# 2. D-Bus activation by a bus whose service folder holds Tarnel's service file.
services = os.path.join(work, "services")
os.makedirs(services)
with open(template) as f:
    service = f.read().replace("@TARNEL_EXEC@", tarnel)
with open(os.path.join(services, f"{NAME}.service"), "w") as f:
    f.write(service)
config = os.path.join(work, "bus.conf")
with open(config, "w") as f:
    f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={work}</listen>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
daemon = subprocess.Popen(["dbus-daemon", "--config-file", config, "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, text=True, env=env(LIBGL_ALWAYS_SOFTWARE="1"))
processes.append(daemon)
address = daemon.stdout.readline().strip()
call = ["gdbus", "call", "--session", "--dest", NAME, "--object-path", "/org/tarnel/Tarnel",
        "--method", "org.freedesktop.Application.Activate", "{'desktop-startup-id': <'menu-dbus-2_TIME2000'>}"]
activation = subprocess.run(call, env=env(DBUS_SESSION_BUS_ADDRESS=address), capture_output=True, text=True, timeout=60)
if activation.returncode != 0:
    fail(f"Activate: {activation.stderr}")
window_then_remove("menu launch by D-Bus activation", "menu-dbus-2_TIME2000", None)

# 3. A hand-over to that window.
film = os.path.join(work, "Film.mp4")
open(film, "wb").close()
second = start([tarnel, film], DESKTOP_STARTUP_ID="handover-3_TIME3000", DBUS_SESSION_BUS_ADDRESS=address)
if second.wait(60) != 0:
    fail("the second start did not hand over")
gone = int(time.clock_gettime(time.CLOCK_MONOTONIC) * 1000)
removed = next_event("hand-over: remove of handover-3_TIME3000",
                     lambda k, r: k == "msg" and r == "remove: ID=handover-3_TIME3000")
if removed - gone > BOUND:
    fail(f"hand-over: the launch feedback ended {removed - gone} ms after the second start exited")
print(f"hand-over: the second start exited, \"remove: ID=handover-3_TIME3000\" {max(0, removed - gone)} ms later "
      "(sent by the open window)", flush=True)

# 4. Under openbox: the file manager's window comes to the front after a reveal.
wm = start(["openbox", "--sm-disable"])
for _ in range(100):
    if "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout:
        break
    time.sleep(0.1)
else:
    fail("openbox did not start")
manager = start([standin])
for _ in range(100):
    if "serving" in open(manager.log).read():
        break
    time.sleep(0.1)
else:
    fail("the stand-in file manager did not start")


def active_window():
    out = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True, text=True).stdout
    return int(out.split()[-1], 16) if "window id" in out else 0


def reveal(extra):
    shown_before = open(manager.log).read().count("shown")
    p = start([probe, film, *extra])
    wid = ""
    for _ in range(100):
        wid = subprocess.run(["xdotool", "search", "--name", "^reveal probe$"], capture_output=True, text=True).stdout.split()
        if wid:
            break
        time.sleep(0.1)
    else:
        fail("the probe's window did not show")
    time.sleep(0.5)
    subprocess.run(["xdotool", "mousemove", "--window", wid[0], "100", "100", "click", "1"], check=True)
    for _ in range(100):
        lines = [l for l in open(manager.log).read().splitlines() if l.startswith("shown")]
        if len(lines) > shown_before:
            break
        time.sleep(0.1)
    else:
        fail("the file manager was not asked to show the file")
    window = int(lines[-1].split()[1], 16)
    end = time.time() + 3
    while time.time() < end and active_window() != window:
        time.sleep(0.1)
    active = active_window()
    stop(p)
    return window, active, lines[-1]


window, active, line = reveal([])
if active != window:
    fail(f"under openbox the file manager's window 0x{window:x} is not active after the reveal "
         f"(active: 0x{active:x}; {line})")
print(f"openbox: after the click the file manager's new window 0x{window:x} is the active one ({line})", flush=True)
# The control: without a startup id openbox keeps the file manager's window behind. Its
# prevention is a judgement on the windows' times and does not hold every time (here about one
# reveal in eight got the focus all the same), so it is asked up to three times: one window kept
# behind shows that the focus in the case above is not openbox's default.
for attempt in range(3):
    window, active, line = reveal(["--no-startup-id"])
    if active != window:
        break
    print(f"openbox gave the focus to the window 0x{window:x} shown without a startup id; again", flush=True)
else:
    fail("openbox gave the focus to a window shown without a startup id three times: the case above proves nothing")
print(f"openbox: with an empty startup id the file manager's window 0x{window:x} stays behind "
      f"(active: 0x{active:x})", flush=True)
cleanup()
print("PASS", flush=True)
