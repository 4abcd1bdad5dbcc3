#!/usr/bin/python3
"""Drives the whole window through its accessible controls, as a user with an assistive tool would.

    drive_window.py MEDIA_FOLDER SHOWN_RECORD SHOTS_FOLDER [APP_PID]

Adds MEDIA_FOLDER (two videos with a Russian and an English audio track) through the source
panel, chooses the "MP4 720p" preset and the English track, converts, checks both outputs with
ffprobe, presses "Показать в папке" and checks that the file manager was asked to show the last
output. Takes a screenshot of the window after each step. Exits non-zero on the first failure.

With APP_PID the session ends the application instead (SIGTERM) while the first file converts:
the application must exit, leave no ffmpeg running and no file behind in the output folder.
"""
import json
import os
import signal
import re
import subprocess
import sys
import time
import urllib.parse

import pyatspi

import accessible
from accessible import find_app, has, walk

media, record, shots = sys.argv[1:4]
app_pid = int(sys.argv[4]) if len(sys.argv) > 4 else None
os.makedirs(shots, exist_ok=True)


def fail(message):
    print(f"FAIL: {message}", flush=True)
    subprocess.run(["import", "-window", "root", os.path.join(shots, "e2e-failure.png")])
    sys.exit(1)


def wait_for(what, probe, timeout=20.0):
    return accessible.wait_for(what, probe, fail, timeout)


def find(root, role, name=None, pattern=None, visible=True):
    for node in walk(root):
        if node.getRoleName() != role:
            continue
        if name is not None and node.name != name:
            continue
        if pattern is not None and not re.search(pattern, node.name or ""):
            continue
        if visible and not has(node, pyatspi.STATE_VISIBLE):
            continue
        return node
    return None


def do(node, action):
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == action:
            actions.doAction(i)
            return
    fail(f"{node.getRoleName()} '{node.name}' has no action {action}")


controls = {}


def control(root, role, name):
    """The accessible object of a control of the settings panel, looked up once: the panel's
    controls stay in the tree while they are hidden, and a walk of the whole tree is slow."""
    if (role, name) not in controls:
        for node in walk(root):
            controls.setdefault((node.getRoleName(), node.name), node)
    if (role, name) not in controls:
        named = sorted(r for (r, n) in controls if n == name)
        fail(f"no {role} '{name}' in the window (roles of that name: {named})")
    return controls[(role, name)]


def bring(root, role, name):
    """The control, once it is shown: focusing a control below the fold scrolls it into view.
    Controls that are absent (not visible) never come."""
    node = control(root, role, name)
    if not has(node, pyatspi.STATE_SHOWING):
        try:
            do(node, "SetFocus")
        except SystemExit:
            return None
            time.sleep(0.2)
    return node if has(node, pyatspi.STATE_SHOWING) else None


def window_of(app):
    return wait_for("the main window", lambda: find(app, "frame", "Tarnel — Конвертер видео"))


def shot(app, name):
    time.sleep(0.4)  # let the window draw what just changed
    x, y, w, h = window_of(app).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    path = os.path.join(shots, name)
    subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path], check=True)
    print(f"shot {path}", flush=True)


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", path],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)["streams"]


app = wait_for("the application on the accessibility bus", find_app)
window = window_of(app)
shot(app, "e2e-1-start.png")

# 1. The source panel: type the folder and confirm.
do(wait_for("the drop zone's button", lambda: find(window, "push button", "Выбрать файлы")), "Press")
dialog = wait_for("the source panel", lambda: next(
    (n for n in walk(app) if n.getRoleName() in ("dialog", "file chooser") and has(n, pyatspi.STATE_VISIBLE)), None))
shot(app, "e2e-2-panel.png")


def file_name_field():
    fields = [n for n in walk(dialog) if n.getRoleName() == "text" and has(n, pyatspi.STATE_EDITABLE)
              and has(n, pyatspi.STATE_VISIBLE)]
    named = [n for n in fields if re.search(r"name|имя", n.name or "", re.I)]
    return (named or fields or [None])[-1]


field = wait_for("the file name field", file_name_field)
field.queryEditableText().setTextContents(media)
confirm = wait_for("the panel's confirm button", lambda: next(
    (n for n in walk(dialog) if n.getRoleName() == "push button"
     and (n.name or "").replace("&", "") in ("Open", "Choose", "Открыть", "Выбрать")), None))
do(confirm, "Press")
wait_for("two files in the list", lambda: find(window, "paragraph", pattern=r"^2 "))
shot(app, "e2e-3-added.png")

# 2. A preset other than the first, and the English track.
preset = control(window, "radio button", "MP4 720p")
do(preset, "Press")
wait_for("MP4 720p selected", lambda: has(preset, pyatspi.STATE_CHECKED))
english = wait_for("the English segment", lambda: bring(window, "radio button", "Английская"))
do(english, "Press")
wait_for("the English segment chosen", lambda: has(english, pyatspi.STATE_CHECKED))
shot(app, "e2e-4-settings.png")

# 3. Convert.
start = wait_for("the start button", lambda: bring(window, "push button", "Конвертировать"))
do(start, "Press")
wait_for("the stop button", lambda: bring(window, "push button", "Остановить"), timeout=5)

if app_pid is not None:
    # The session ends the application in the middle of the first conversion.
    out_folder = os.path.join(media, "Tarnel Converted")
    wait_for("ffmpeg writing its output", lambda: os.path.isdir(out_folder) and os.listdir(out_folder))
    os.kill(app_pid, signal.SIGTERM)
    wait_for("the application to exit", lambda: not os.path.exists(f"/proc/{app_pid}")
             or open(f"/proc/{app_pid}/stat").read().split()[2] == "Z", timeout=15)
    left = subprocess.run(["pgrep", "-f", out_folder], capture_output=True, text=True).stdout
    if left:
        fail(f"ffmpeg outlived the application: {left}")
    if os.listdir(out_folder):
        fail(f"files left in the output folder: {os.listdir(out_folder)}")
    print("PASS", flush=True)
    sys.exit(0)

counter = find(window, "paragraph", pattern=r"^\d+ из 2$")
if counter is None:
    fail("no running counter in the header")
shot(app, "e2e-5-running.png")
reveal = wait_for("the reveal button after the batch",
                  lambda: bring(window, "push button", "Показать в папке"), timeout=40)
if bring(window, "push button", "Остановить") is not None:
    fail("the stop button is still shown after the batch")
if bring(window, "push button", "Конвертировать") is None:
    fail("the start button is not back after the batch")
bring(window, "push button", "Показать в папке")
shot(app, "e2e-6-done.png")

# 4. The outputs: MP4 720p of both sources, each with only the English track.
out_folder = os.path.join(media, "Tarnel Converted")
outputs = sorted(os.listdir(out_folder))
if outputs != ["clip 1.mp4", "clip 2 ролик.mp4"]:
    fail(f"unexpected outputs {outputs}")
for name in outputs:
    streams = probe(os.path.join(out_folder, name))
    video = [s for s in streams if s["codec_type"] == "video"]
    audio = [s for s in streams if s["codec_type"] == "audio"]
    # The 320×240 pictures are inside the 1280×720 box: they keep their size.
    if len(video) != 1 or video[0]["codec_name"] != "h264" or (video[0]["width"], video[0]["height"]) != (320, 240):
        fail(f"{name}: not the 320×240 H.264 of MP4 720p: {video}")
    if len(audio) != 1 or audio[0].get("tags", {}).get("language") != "eng":
        fail(f"{name}: not the English track alone: {audio}")

# 5. Reveal: the file manager is asked to show the last converted file.
do(reveal, "Press")


def shown():
    if not os.path.exists(record):
        return None
    with open(record, encoding="utf-8") as lines:
        return [line.split(" ", 1) for line in lines.read().splitlines()]


calls = wait_for("the file manager's ShowItems call", shown, timeout=10)
expected = os.path.join(out_folder, "clip 2 ролик.mp4")
if len(calls) != 1 or calls[0][0] != "ShowItems" or \
        urllib.parse.unquote(urllib.parse.urlparse(calls[0][1]).path) != expected:
    fail(f"unexpected file manager calls {calls}")
print(f"revealed {calls[0][1]}", flush=True)
print("PASS", flush=True)
