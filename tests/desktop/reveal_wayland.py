#!/usr/bin/python3
"""Coming to the front on Wayland, with real processes on a headless sway (which hands out
xdg-activation tokens and honours them) and a session bus of its own.

    reveal_wayland.py TARNEL REVEAL_PROBE STANDIN_FILEMANAGER [--no-activation-build]

sway is told to give no focus of their own to new windows of the stand-in file manager and of
Tarnel, and to hand the focus over on a valid activation request: only a token can bring those
windows to the front. Keys are pressed with a virtual keyboard (wtype) in the window that has the
focus, which gives the application an input event with a serial, as a click does.
1. «Показать в папке» from a key press in a window of the application: the stand-in file manager
   gets a token the compositor issued as the startup id of ShowItems, presents its new window with
   it, and that window has the focus. The same reveal with an empty startup id (as on Wayland
   before), or with a token sway did not issue, leaves the file manager's window behind, which
   shows sway does prevent it.
2. A launch carrying a token: Tarnel started with XDG_ACTIVATION_TOKEN (one the compositor issued
   for a key press in the probe) has the focus once its window shows, and a second start with a
   fresh token hands it over to the open window, which comes to the front. A start without a
   token stays behind.
3. On a compositor without xdg-activation (a headless weston), a reveal still reaches the file
   manager, with an empty startup id.
Exits 77 (skipped) when sway or wtype is missing, when sway cannot run here (it says why), or when
the build has no xdg-activation support.
"""
import glob
import json
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time

import children

SKIP = 77
tarnel, probe, standin = sys.argv[1:4]
if "--no-activation-build" in sys.argv[4:]:
    print("SKIP: this build asks no Wayland compositor for tokens (built without libwayland-dev, "
          "wayland-protocols, wayland-scanner or qt6-base-private-dev)")
    sys.exit(SKIP)
for tool in ("sway", "swaymsg", "wtype", "dbus-daemon"):
    if not shutil.which(tool):
        print(f"SKIP: {tool} is not installed (scripts/install-deps --test installs it)")
        sys.exit(SKIP)

TARNEL_ID = "org.tarnel.Tarnel"
WAIT = 20.0  # s: generous, the machine may be loaded
work = tempfile.mkdtemp(prefix="tarnel-wayland-reveal.")
os.chmod(work, 0o755)
processes = []


def cleanup():
    children.end_all(processes, work)


def show_logs():
    for p in processes:
        log = getattr(p, "log", None)
        if log and os.path.exists(log):
            text = open(log, errors="replace").read()
            print(f"--- output of {p.args[0]}:\n{text[-6000:]}")


def fail(message):
    print(f"FAIL: {message}", flush=True)
    show_logs()
    cleanup()
    sys.exit(1)


def skip(message):
    print(f"SKIP: {message}", flush=True)
    show_logs()
    cleanup()
    sys.exit(SKIP)


def start(args, env, name):
    log = os.path.join(work, f"{len(processes)}-{name}.log")
    p = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=open(log, "w"),
                         stderr=subprocess.STDOUT)
    p.log = log
    processes.append(p)
    return p


def wait_for(what, check, timeout=WAIT):
    end = time.time() + timeout
    while time.time() < end:
        result = check()
        if result:
            return result
        time.sleep(0.1)
    fail(f"{what}: not within {timeout:.0f} s")


# sway refuses to run as root: there it runs as nobody, in a runtime folder of its own.
sway_runtime = os.path.join(work, "sway-runtime")
os.mkdir(sway_runtime, 0o700)
config = os.path.join(work, "sway.conf")
with open(config, "w") as f:
    f.write("xwayland disable\n"
            "output HEADLESS-1 resolution 1280x800\n"
            "focus_on_window_activation focus\n"
            'no_focus [title="^standin file manager"]\n'
            f'no_focus [app_id="^{re.escape(TARNEL_ID)}$"]\n')
os.chmod(config, 0o644)
sway_env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK")}
sway_env.update(XDG_RUNTIME_DIR=sway_runtime, HOME=work, WLR_BACKENDS="headless",
                WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
sway_args = ["sway", "-c", config, "-d"]
if os.geteuid() == 0:
    if not shutil.which("setpriv"):
        skip("running as root, and no setpriv to run sway as another user")
    nobody = pwd.getpwnam("nobody")
    os.chown(sway_runtime, nobody.pw_uid, nobody.pw_gid)
    sway_args = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups"] + sway_args
sway = start(sway_args, sway_env, "sway")
socket = os.path.join(sway_runtime, "wayland-1")
end = time.time() + WAIT
while time.time() < end and sway.poll() is None:
    if os.path.exists(socket) and glob.glob(os.path.join(sway_runtime, "sway-ipc.*.sock")):
        break
    time.sleep(0.1)
if sway.poll() is not None or not os.path.exists(socket):
    errors = [line for line in open(sway.log, errors="replace") if "[ERROR]" in line]
    skip("sway cannot run here: " + ("".join(errors[-5:]).strip() or f"no socket within {WAIT:.0f} s"))
swaysock = glob.glob(os.path.join(sway_runtime, "sway-ipc.*.sock"))[0]

# The clients: a runtime folder of their own, the compositor's socket by its path, a session bus
# of their own.
client_runtime = os.path.join(work, "runtime")
os.mkdir(client_runtime, 0o700)
bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                     capture_output=True, text=True, check=True).stdout.split("\n")
bus_address, bus_pid = bus[0], int(bus[1])
client_env = {k: v for k, v in os.environ.items()
              if k not in ("DISPLAY", "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN")}
client_env.update(XDG_RUNTIME_DIR=client_runtime, WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland",
                  QT_IM_MODULE="none", DBUS_SESSION_BUS_ADDRESS=bus_address, SWAYSOCK=swaysock,
                  HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                  XDG_DATA_HOME=os.path.join(work, "data"), LIBGL_ALWAYS_SOFTWARE="1",
                  QT_LOGGING_RULES="tarnel.desktop.info=true")


def stop_bus():
    try:
        os.kill(bus_pid, 15)
    except ProcessLookupError:
        pass


def views():
    tree = json.loads(subprocess.run(["swaymsg", "-s", swaysock, "-t", "get_tree"],
                                     capture_output=True, text=True, check=True).stdout)
    found = []

    def walk(node):
        if node.get("pid"):
            found.append(node)
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)
    walk(tree)
    return found


def focused():
    return next((v for v in views() if v.get("focused")), None)


def describe(view):
    return f"«{view.get('name')}» ({view.get('app_id')}, pid {view.get('pid')})" if view else "nothing"


def lines(p, pattern):
    return [m for m in (re.match(pattern, line) for line in open(p.log, errors="replace")) if m]


def press_key_in(p, clicks_before):
    """A key pressed in probe p (which has the focus) with a virtual keyboard; waits for the probe
    to see it. The virtual keyboard is made anew each time: the pause lets the window learn of
    the new keyboard before the key comes."""
    for _ in range(3):
        subprocess.run(["wtype", "-s", "700", "-k", "Return", "-s", "300"], env=client_env, check=True)
        end = time.time() + 5
        while time.time() < end:
            if len(lines(p, r"clicked at")) > clicks_before:
                return
            time.sleep(0.1)
    fail("the probe window never saw the key pressed in it")


def new_probe(file, *extra):
    p = start([probe, file, *extra], client_env, "probe")
    wait_for("the probe window has the focus (a new window's own)",
             lambda: (f := focused()) and f.get("pid") == p.pid)
    return p


try:
    fm = start([standin], client_env, "filemanager")
    wait_for("the stand-in file manager owns its name", lambda: lines(fm, r"^ready$"))
    film = os.path.join(work, "Фильм #1.mp4")
    open(film, "w").close()

    # 1. The reveal, with the token the compositor issued for the key press.
    p = new_probe(film)
    press_key_in(p, 0)
    shown = wait_for("the file manager asked to show the file", lambda: lines(fm, r"^shown (standin file manager 1) (.*)$"))
    token = shown[0].group(2)
    if not token:
        fail("ShowItems was called with an empty startup id")
    if not lines(p, rf'.*asking the file manager to show .* with startup id "{re.escape(token)}"'):
        fail(f"the probe did not say it asked with the token {token!r}")
    wait_for("the file manager presented its window", lambda: lines(fm, r"^presented standin file manager 1$"))
    wait_for(f"the file manager's window has the focus after the reveal (focused: {describe(focused())})",
             lambda: (f := focused()) and f.get("name") == "standin file manager 1")
    print(f"reveal: ShowItems got the compositor's token {token}; the file manager's window has the focus",
          flush=True)

    # The same reveal with an empty startup id: the window stays behind.
    p = new_probe(film, "--no-startup-id")
    press_key_in(p, 0)
    wait_for("the file manager asked again", lambda: lines(fm, r"^presented standin file manager 2$"))
    time.sleep(1.5)
    f = focused()
    if f is None or f.get("pid") != p.pid:
        fail(f"with an empty startup id the focus went to {describe(f)}: sway does not keep new windows "
             "of the file manager behind, and the case above proves nothing")
    print("reveal with an empty startup id: the file manager's window stays behind", flush=True)

    # A token the compositor did not issue: the window stays behind too, so the focus above came
    # from a token sway issued.
    subprocess.run(["dbus-send", "--session", "--dest=org.freedesktop.FileManager1", "--type=method_call",
                    "--print-reply", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                    f"array:string:file://{film}", f"string:{token[::-1]}"], env=client_env, check=True,
                   capture_output=True)
    wait_for("the file manager asked with a made-up token", lambda: lines(fm, r"^presented standin file manager 3$"))
    time.sleep(1.5)
    f = focused()
    if f is None or f.get("pid") != p.pid:
        fail(f"with a made-up token the focus went to {describe(f)}: sway does not check tokens")
    print("reveal with a made-up token: the file manager's window stays behind", flush=True)

    # 2. Launches: tokens issued for key presses in the probe, kept by the file manager unused.
    keep = os.path.join(work, "token.keep")
    open(keep, "w").close()
    p = new_probe(keep)

    def fresh_token():
        before = len(lines(fm, r"^kept "))
        press_key_in(p, len(lines(p, r"clicked at")))
        kept = wait_for("a token from the probe", lambda: lines(fm, r"^kept (.*)$")[before:])
        if not kept[0].group(1):
            fail("the probe asked with an empty startup id")
        return kept[0].group(1)

    def tarnel_view():
        return next((v for v in views() if v.get("app_id") == TARNEL_ID), None)

    first = start([tarnel], client_env, "tarnel")
    wait_for("Tarnel's window is shown", tarnel_view)
    time.sleep(1.5)
    if (f := focused()) is None or f.get("pid") != p.pid:
        fail(f"Tarnel started without a token took the focus ({describe(f)}): the cases below prove nothing")
    token = fresh_token()
    second = subprocess.run([tarnel], env=dict(client_env, XDG_ACTIVATION_TOKEN=token),
                            capture_output=True, text=True, timeout=60)
    if second.returncode != 0:
        fail(f"the second start ended with {second.returncode}: {second.stdout}{second.stderr}")
    wait_for(f"the open window has the focus after a hand-over with a token (focused: {describe(focused())})",
             lambda: (f := focused()) and f.get("app_id") == TARNEL_ID)
    print(f"hand-over with the token {token}: the open window has the focus", flush=True)

    first.terminate()
    first.wait(30)
    wait_for("Tarnel's window is gone", lambda: not tarnel_view())
    swaymsg = subprocess.run(["swaymsg", "-s", swaysock, f"[pid={p.pid}] focus"], capture_output=True, text=True)
    wait_for("the probe has the focus again", lambda: (f := focused()) and f.get("pid") == p.pid)
    token = fresh_token()
    start([tarnel], dict(client_env, XDG_ACTIVATION_TOKEN=token), "tarnel")
    wait_for(f"Tarnel started with a token has the focus once its window shows (focused: {describe(focused())})",
             lambda: (f := focused()) and f.get("app_id") == TARNEL_ID)
    print(f"launch with the token {token}: Tarnel's window has the focus", flush=True)

    # 3. A compositor without xdg-activation (weston 10): the reveal still goes, without a token.
    if shutil.which("weston"):
        weston_env = dict(client_env, WAYLAND_DISPLAY="tarnel-weston")
        start(["weston", "--backend=headless-backend.so", "--socket=tarnel-weston", "--idle-time=0"],
              weston_env, "weston")
        wait_for("weston's socket", lambda: os.path.exists(os.path.join(client_runtime, "tarnel-weston")))
        before = len(lines(fm, r"^shown "))
        w = start([probe, film, "--at-start"], weston_env, "probe-weston")
        shown = wait_for("the reveal under weston reached the file manager",
                         lambda: lines(fm, r"^shown standin file manager \d+ (.*)$")[before:])
        if shown[0].group(1):
            fail(f"under weston ShowItems came with a startup id: {shown[0].group(1)!r}")
        if not lines(w, r".*the compositor offers no xdg-activation"):
            fail("the probe under weston did not find the compositor without xdg-activation")
        if lines(w, r".*no activation token from the compositor within"):
            fail("under weston the reveal waited for a token that could not come")
        print("weston (no xdg-activation): the reveal goes without waiting, with an empty startup id", flush=True)
    else:
        print("weston is not installed: the reveal on a compositor without xdg-activation is not shown", flush=True)
finally:
    stop_bus()
cleanup()
print("PASS")
