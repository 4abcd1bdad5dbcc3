#!/usr/bin/python3
"""Drives a whole batch with the keyboard alone, as a user with a screen reader would, and reads
the name of the focused control (through the accessibility bus) after every step.

    drive_keyboard.py MEDIA_FOLDER SHOWN_RECORD SHOTS_FOLDER

Ctrl+O and the panel open MEDIA_FOLDER's parent (Return on its typed name) and add MEDIA_FOLDER
with the panel's own button (two videos with a Russian and an English audio track);
Tab reaches the preset list, Down chooses "MP4 720p", Tab and Right choose the English track;
Ctrl+Enter starts, Space on «Остановить» stops; Ctrl+Delete clears the stopped jobs, Ctrl+O adds
them again, Ctrl+Enter starts; at the batch's end the keyboard is on «Показать в папке», and Space
asks the file manager to show the last output. Exits non-zero on the first failure.
"""
import json
import os
import subprocess
import sys
import time
import urllib.parse

import pyatspi

import accessible
from accessible import find_app, has, walk

media, record, shots = sys.argv[1:4]
os.makedirs(shots, exist_ok=True)
log = []


def fail(message):
    print("steps:\n  " + "\n  ".join(log), flush=True)
    print(f"FAIL: {message}", flush=True)
    subprocess.run(["import", "-window", "root", os.path.join(shots, "keyboard-failure.png")])
    sys.exit(1)


def wait_for(what, probe, timeout=20.0):
    return accessible.wait_for(what, probe, fail, timeout)


app = wait_for("the application on the accessibility bus", find_app)


def top_windows():
    return [app.getChildAtIndex(i) for i in range(app.childCount) if app.getChildAtIndex(i) is not None]


def focused():
    """The focused control of the application: role and name."""
    for window in top_windows():
        if not has(window, pyatspi.STATE_ACTIVE) and window.getRoleName() != "dialog":
            continue
        for node in walk(window):
            if has(node, pyatspi.STATE_FOCUSED) and node.getRoleName() not in ("frame", "dialog", "filler"):
                return node
    return None


MODIFIERS = {"ctrl": 1 << 2, "shift": 1 << 0}
KEYSYMS = {"Tab": 0xff09, "Return": 0xff0d, "Down": 0xff54, "Up": 0xff52, "Right": 0xff53, "Left": 0xff51,
           "space": 0x20, "Delete": 0xffff, "o": 0x6f, "Escape": 0xff1b}


def press(combo):
    """One key, with modifiers: "ctrl+o", "Tab", "shift+Tab"."""
    *mods, key = combo.split("+")
    mask = 0
    for m in mods:
        mask |= MODIFIERS[m.lower()]
    if mask:
        pyatspi.Registry.generateKeyboardEvent(mask, None, pyatspi.KEY_LOCKMODIFIERS)
    pyatspi.Registry.generateKeyboardEvent(KEYSYMS[key], None, pyatspi.KEY_SYM)
    if mask:
        pyatspi.Registry.generateKeyboardEvent(mask, None, pyatspi.KEY_UNLOCKMODIFIERS)
    time.sleep(0.25)


def point_at(node):
    """Rests the pointer on a window: without a window manager the keyboard goes to the window
    under the pointer."""
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(x + w // 2, y + 8, pyatspi.MOUSE_ABS)
    time.sleep(0.3)


def type_text(text):
    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
    time.sleep(0.3)


def step(what, keys, expect_role=None, expect_name=None, timeout=10.0):
    """Presses `keys` (a list), then waits until the focused control is the one expected and
    records its name."""
    for combo in keys:
        press(combo)

    def matches():
        node = focused()
        if node is None:
            return None
        if expect_role and node.getRoleName() != expect_role:
            return None
        if expect_name and node.name != expect_name:
            return None
        return node

    node = wait_for(f"{what}: focus on {expect_role} '{expect_name}' (focused now: {describe(focused())})",
                    matches, timeout)
    log.append(f"{what}: {' '.join(keys)} -> {node.getRoleName()} '{node.name}'")
    print(log[-1], flush=True)
    return node


def describe(node):
    return f"{node.getRoleName()} '{node.name}'" if node is not None else "nothing"


def shot(name):
    time.sleep(0.4)
    path = os.path.join(shots, name)
    subprocess.run(["import", "-window", "root", path], check=True)


def add_through_panel(what):
    press("ctrl+o")
    dialog = wait_for("the source panel", lambda: next(
        (w for w in top_windows() if w.getRoleName() in ("dialog", "file chooser") and has(w, pyatspi.STATE_VISIBLE)),
        None))
    point_at(dialog)
    field = wait_for("the panel's file name field has the keyboard", lambda: (
        lambda n: n if n is not None and n.getRoleName() == "text" else None)(focused()))
    log.append(f"{what}: ctrl+o -> {field.getRoleName()} '{field.name}' in the panel '{dialog.name}'")
    print(log[-1], flush=True)
    parent = os.path.dirname(media)
    type_text(parent)
    # On a loaded machine the panel may still be filling its list: Return only once the whole
    # name is in the field and no completion offers another.
    text = field.queryText()
    wait_for("the typed folder in the name field", lambda: text.getText(0, -1) == parent)
    time.sleep(0.5)
    # Return on a folder's name opens it; the folder itself is then added with the panel's own
    # button: its name, Tab to «Открыть» (Return on it, by the caller).
    press("Return")
    wait_for("the folder opened (the name field emptied)", lambda: text.getText(0, -1) == "")
    type_text(os.path.basename(media))
    wait_for("the folder's name in the name field", lambda: text.getText(0, -1) == os.path.basename(media))
    time.sleep(0.5)
    # The panel's own «Открыть», pressed as an assistive tool presses it.
    button = wait_for("the panel's open button", lambda: next(
        (n for n in walk(dialog) if n.getRoleName() == "push button"
         and (n.name or "").replace("&", "") in ("Открыть", "Open")), None))
    button.queryAction().doAction(0)


# 1. Add the folder through the panel.
window = wait_for("the main window", lambda: next((w for w in top_windows() if w.getRoleName() == "frame"), None))
point_at(window)
add_through_panel("add")
# The panel's button confirmed it; the list shows two files.
point_at(window)
wait_for("two files in the list", lambda: any(n.getRoleName() == "paragraph" and (n.name or "").startswith("2 ")
                                             for n in walk(window)))
log.append(f"panel closed -> {describe(focused())}")
print(log[-1], flush=True)

# 2. Tab to the preset list: one stop, the chosen row.
for _ in range(20):
    press("Tab")
    node = focused()
    if node is not None and node.getRoleName() == "radio button" and node.name == "Škoda Columbus (MIB)":
        break
else:
    fail(f"Tab never reached the preset list (last: {describe(focused())})")
log.append(f"presets: Tab… -> radio button '{node.name}'")
print(log[-1], flush=True)
row = step("preset", ["Down", "Down", "Down"], "radio button", "MP4 720p")
if not has(row, pyatspi.STATE_CHECKED):
    fail("MP4 720p is focused but not chosen")
# One Tab from the list to the track picker.
step("track picker", ["Tab"], "radio button", "Первая")
segment = step("track", ["Right", "Right"], "radio button", "Английская")
if not has(segment, pyatspi.STATE_CHECKED):
    fail("the English track is focused but not chosen")
shot("keyboard-1-settings.png")

# 3. Start, stop.
step("start", ["ctrl+Return"], "push button", "Остановить")
step("stop", ["space"], "push button", "Конвертировать", timeout=20)

# 4. Clear the stopped jobs (the keyboard goes to the add button) and add them again.
step("clear", ["ctrl+Delete"], "push button", "Добавить файлы")
add_through_panel("add again")
point_at(window)
wait_for("two files in the list again", lambda: any(n.getRoleName() == "paragraph" and (n.name or "").startswith("2 ")
                                                   for n in walk(window)), timeout=40)

# 5. Start; at the batch's end the keyboard is on the reveal button.
step("start again", ["ctrl+Return"], "push button", "Остановить")
shot("keyboard-2-running.png")
reveal = step("batch end", [], "push button", "Показать в папке", timeout=60)
shot("keyboard-3-done.png")

out_folder = os.path.join(media, "Tarnel Converted")
outputs = sorted(os.listdir(out_folder))
if outputs != ["clip 1.mp4", "clip 2 ролик.mp4"]:
    fail(f"unexpected outputs {outputs}")
for name in outputs:
    streams = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json",
                                         os.path.join(out_folder, name)],
                                        check=True, capture_output=True, text=True).stdout)["streams"]
    video = [s for s in streams if s["codec_type"] == "video"]
    audio = [s for s in streams if s["codec_type"] == "audio"]
    # The 320×240 pictures are inside the 1280×720 box: they keep their size.
    if len(video) != 1 or video[0]["codec_name"] != "h264" or (video[0]["width"], video[0]["height"]) != (320, 240):
        fail(f"{name}: not the 320×240 H.264 of MP4 720p: {video}")
    if len(audio) != 1 or audio[0].get("tags", {}).get("language") != "eng":
        fail(f"{name}: not the English track alone: {audio}")

# 6. Reveal.
press("space")


def shown():
    if not os.path.exists(record):
        return None
    with open(record, encoding="utf-8") as lines:
        return [line.split(" ", 1) for line in lines.read().splitlines()]


calls = wait_for("the file manager's ShowItems call", shown, timeout=10)
expected = os.path.join(out_folder, "clip 2 ролик.mp4")
if len(calls) != 1 or urllib.parse.unquote(urllib.parse.urlparse(calls[0][1]).path) != expected:
    fail(f"unexpected file manager calls {calls}")
log.append(f"reveal: space -> file manager shows {calls[0][1]}")
print(log[-1], flush=True)
print("PASS", flush=True)
