#!/usr/bin/python3
"""Walks the whole window with the keyboard and reads it through the accessibility bus, as a user
with a screen reader would, checking what the reader is told after every step.

    drive_walk.py WORK_FOLDER SHOTS_FOLDER APP_PID

WORK_FOLDER/media holds "clip 1.mkv" (a real video of a few seconds), "gone.mkv" (real, removed
once listed: it fails before ffmpeg starts) and "broken/broken NN.mkv" (text under a video's
name: they fail, and their rows are taller). Exits non-zero on the first failure.
"""
import os
import subprocess
import sys
import time

import pyatspi

import accessible
from accessible import find_app, has, walk

work, shots, app_pid = sys.argv[1], sys.argv[2], int(sys.argv[3])
media = os.path.join(work, "media")
os.makedirs(shots, exist_ok=True)
log = []


def say(line):
    log.append(line)
    print(line, flush=True)


def fail(message):
    print("steps:\n  " + "\n  ".join(log), flush=True)
    print(f"FAIL: {message}", flush=True)
    subprocess.run(["import", "-window", "root", os.path.join(shots, "walk-failure.png")])
    sys.exit(1)


def wait_for(what, probe, timeout=20.0):
    return accessible.wait_for(what, probe, fail, timeout)


app = wait_for("the application on the accessibility bus", find_app)


def top_windows():
    return [app.getChildAtIndex(i) for i in range(app.childCount) if app.getChildAtIndex(i) is not None]


def main_window():
    return next((w for w in top_windows() if w.getRoleName() == "frame"), None)


def focused():
    """The control with the keyboard: the deepest focused node (a list holding a focused row
    reads as focused too)."""
    for window in top_windows():
        if not has(window, pyatspi.STATE_ACTIVE) and window.getRoleName() != "dialog":
            continue
        found = None
        for node in walk(window):
            if has(node, pyatspi.STATE_FOCUSED) and node.getRoleName() not in ("frame", "filler", "dialog"):
                found = node
        if found is not None:
            return found
    return None


def describe(node):
    return f"{node.getRoleName()} '{node.name}'" if node is not None else "nothing"


def nodes(role=None, name=None, prefix=None):
    window = main_window()
    found = []
    for node in walk(window):
        if role and node.getRoleName() != role:
            continue
        if name is not None and node.name != name:
            continue
        if prefix is not None and not (node.name or "").startswith(prefix):
            continue
        found.append(node)
    return found


def showing(node):
    return has(node, pyatspi.STATE_SHOWING) and has(node, pyatspi.STATE_VISIBLE)


MODIFIERS = {"ctrl": 1 << 2, "shift": 1 << 0}
KEYSYMS = {"Tab": 0xff09, "Return": 0xff0d, "Down": 0xff54, "Up": 0xff52, "Right": 0xff53, "Left": 0xff51,
           "space": 0x20, "Delete": 0xffff, "o": 0x6f, "O": 0x4f, "q": 0x71, "c": 0x63, "Escape": 0xff1b,
           "End": 0xff57, "Home": 0xff50}


def press(combo, pause=0.3):
    *mods, key = combo.split("+")
    mask = 0
    for m in mods:
        mask |= MODIFIERS[m.lower()]
    if mask:
        pyatspi.Registry.generateKeyboardEvent(mask, None, pyatspi.KEY_LOCKMODIFIERS)
    pyatspi.Registry.generateKeyboardEvent(KEYSYMS[key], None, pyatspi.KEY_SYM)
    if mask:
        pyatspi.Registry.generateKeyboardEvent(mask, None, pyatspi.KEY_UNLOCKMODIFIERS)
    time.sleep(pause)


def type_text(text):
    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
    time.sleep(0.3)


def extents(node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def rest_pointer_on(node):
    x, y, w, h = extents(node)
    pyatspi.Registry.generateMouseEvent(x + w // 2, y + h // 2, pyatspi.MOUSE_ABS)
    time.sleep(0.2)


def expect_focus(what, role, name=None, timeout=10.0):
    def matches():
        node = focused()
        if node is None or node.getRoleName() != role:
            return None
        if name is not None and node.name != name:
            return None
        return node
    node = wait_for(f"{what}: focus on {role} '{name}' (focused now: {describe(focused())})", matches, timeout)
    say(f"{what} -> {describe(node)}")
    return node


def shot(name):
    time.sleep(0.4)
    subprocess.run(["import", "-window", "root", os.path.join(shots, name)], check=True)


def clipboard():
    result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, timeout=5)
    return result.stdout.decode("utf-8", "replace")


def panel():
    return next((w for w in top_windows() if w.getRoleName() in ("dialog", "file chooser")
                 and has(w, pyatspi.STATE_VISIBLE) and w.name != "Почему не получилось"), None)


window = wait_for("the main window", main_window)
rest_pointer_on(window)

# 1. The empty window: «Конвертировать» is no Tab stop and says it is unavailable; no plain label
#    offers the keyboard.
start = wait_for("the start button", lambda: next(iter(nodes("push button", "Конвертировать")), None))
if has(start, pyatspi.STATE_FOCUSABLE) or "Недоступна" not in (start.description or ""):
    fail(f"the empty list's «Конвертировать» reads as usable: {start.description!r}")
say(f"empty list: «Конвертировать» described as {start.description!r}, not focusable")
labels = [n for n in nodes("label") + nodes("paragraph") if has(n, pyatspi.STATE_FOCUSABLE)]
if labels:
    fail(f"labels marked focusable: {[n.name for n in labels]}")

# 2. The source panel: Enter on a typed folder opens it; the panel's own button adds a folder.
press("ctrl+o")
dialog = wait_for("the source panel", panel)
rest_pointer_on(dialog)
field = wait_for("the name field has the keyboard",
                 lambda: (lambda n: n if n is not None and n.getRoleName() == "text" else None)(focused()))
type_text(work)
wait_for("the typed folder in the field", lambda: field.queryText().getText(0, -1) == work)
time.sleep(0.5)
press("Return")
wait_for("the folder opened, the field emptied, the panel still open",
         lambda: panel() is not None and field.queryText().getText(0, -1) == "")
say("panel: Return on a typed folder -> the folder opens, nothing added")
type_text("media")
wait_for("the folder's name typed", lambda: field.queryText().getText(0, -1) == "media")
time.sleep(0.5)
open_button = wait_for("the panel's open button", lambda: next(
    (n for n in walk(panel()) if n.getRoleName() == "push button" and n.name in ("Открыть", "&Открыть", "Open", "&Open")),
    None))
open_button.queryAction().doAction(0)
rest_pointer_on(window)
wait_for("12 files in the list", lambda: any((n.name or "").startswith("12 ") for n in nodes("paragraph")), timeout=40)
say("panel: its open button -> the folder added (12 files)")
os.remove(os.path.join(media, "gone.mkv"))

# 3. A shortcut while a tooltip shows: the pointer rests on «Добавить файлы» until its tip is up.
add = next(iter(nodes("push button", "Добавить файлы")))
rest_pointer_on(add)
tip = wait_for("the tooltip of «Добавить файлы»", lambda: next(
    (n for n in walk(main_window()) if n.getRoleName() == "tool tip" and (n.name or "").startswith("Добавить файлы")),
    None), timeout=5)
say(f"tooltip shown: {describe(tip)}")
press("ctrl+shift+O")
folder_panel = wait_for("the output panel opened by Ctrl+Shift+O under a tooltip", panel)
say(f"ctrl+shift+O with a tooltip shown -> {describe(folder_panel)}")
press("Escape")
wait_for("the output panel closed", lambda: panel() is None)
rest_pointer_on(window)

# 4. Tab and Shift+Tab are mirror images through the whole window.
for _ in range(3):
    press("Tab")
first = focused()
if first is None:
    fail("Tab put the keyboard nowhere")
key = lambda n: (n.getRoleName(), n.name)
forward = [key(first)]
for _ in range(40):
    press("Tab", 0.35)
    node = focused()
    if node is None:
        fail(f"Tab lost the keyboard after {forward}")
    if key(node) == forward[0]:
        break
    forward.append(key(node))
else:
    fail(f"Tab never came round: {forward}")
backward = [key(first)]
for _ in range(len(forward) + 5):
    press("shift+Tab", 0.35)
    node = focused()
    if node is None:
        fail(f"Shift+Tab lost the keyboard after {backward}")
    if key(node) == forward[0]:
        break
    backward.append(key(node))
say("Tab: " + " → ".join(f"{r} '{n}'" for r, n in forward))
say("Shift+Tab: " + " → ".join(f"{r} '{n}'" for r, n in backward))
if backward[1:] != list(reversed(forward[1:])):
    fail("Shift+Tab is not Tab backwards")
for needed in [("radio button", "Škoda Columbus (MIB)"), ("radio button", "Первая"), ("push button", "Выбрать папку…"),
               ("push button", "Конвертировать"), ("push button", "Добавить файлы"), ("push button", "Убрать из списка")]:
    if needed not in forward:
        fail(f"{needed} is not on the Tab chain {forward}")

# 5. The batch: the header's progress bar and the running row's, with values; the end and the
#    failures told by the live status.
press("ctrl+Return")
expect_focus("start", "push button", "Остановить", timeout=20)


def value_of(node):
    """A progress bar's value: its Value interface where the toolkit gives one, else its words."""
    try:
        v = node.queryValue()
        return f"{v.currentValue:.0f} of {v.maximumValue:.0f}"
    except NotImplementedError:
        return f"(no value interface) {node.description!r}"


header_bar = wait_for("the header's progress bar", lambda: next(iter(nodes("progress bar", "Идёт конвертация")), None))
say(f"header: {describe(header_bar)} {value_of(header_bar)}")
if not (header_bar.description or "").endswith(" из 12"):
    fail(f"the header's progress in words: {header_bar.description!r}")
row_bar = wait_for("the running row's progress bar", lambda: next(
    (n for n in nodes("progress bar", "Ход конвертации: clip 1.mkv") if (n.description or "").endswith("%")), None),
    timeout=60)
say(f"running row: {describe(row_bar)} {value_of(row_bar)}")
shot("walk-1-running.png")
alert = wait_for("the batch's end told", lambda: next(
    (n for n in nodes("alert", prefix="Конвертация завершена") if showing(n)), None), timeout=90)
say(f"batch end told: {describe(alert)}")
if "ошибок 11" not in alert.name:
    fail(f"the end does not count the failures: {alert.name}")
labels = [n for n in nodes("label") + nodes("paragraph") if has(n, pyatspi.STATE_FOCUSABLE)]
if labels:
    fail(f"labels marked focusable: {[n.name for n in labels]}")

# 6. End and Home in a list with taller failed rows: the row is wholly inside the list.
files = next(iter(nodes("list", "Файлы")))
for _ in range(30):
    node = focused()
    if node is not None and node.getRoleName() == "list item":
        break
    press("Tab", 0.3)
else:
    fail("Tab never reached the list")


def inside(row):
    lx, ly, lw, lh = extents(files)
    x, y, w, h = extents(row)
    return y >= ly and y + h <= ly + lh


# The tree lists the rows in the order they stand on screen.
items = [n for n in walk(files) if n.getRoleName() == "list item" and showing(n)]
ys = [extents(n)[1] for n in items]
if ys != sorted(ys):
    fail(f"the list's rows are not in screen order in the tree: {[n.name for n in items]}")
row = expect_focus("End", "list item", None)
press("End", 0.6)
row = expect_focus("End", "list item", "gone.mkv")
wait_for("the last row wholly in the list", lambda: inside(focused()), timeout=5)
say(f"End: row {extents(row)} inside list {extents(files)}")
press("Home", 0.6)
row = expect_focus("Home", "list item", "broken 01.mkv")
wait_for("the first row wholly in the list", lambda: inside(focused()), timeout=5)
press("End", 0.6)
expect_focus("End again", "list item", "gone.mkv")

# 7. The details of a failure before ffmpeg: a named dialog, Tab in reading order, Ctrl+C copies.
press("Return")
details = wait_for("the details view", lambda: next(
    (w for w in walk(main_window()) if w.getRoleName() == "dialog" and w.name == "Почему не получилось"), None))
say(f"details: {describe(details)}")
command = expect_focus("details open", "text", "Команда ffmpeg")
if has(command, pyatspi.STATE_EDITABLE):
    fail("the command box reads as editable")
shot("walk-2-details.png")
subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], check=False)
press("ctrl+c")
copied = wait_for("the report on the clipboard", lambda: (lambda t: t if t.startswith("Файл: ") else None)(clipboard()),
                  timeout=5)
if os.path.join(media, "gone.mkv") not in copied.splitlines()[0] or "Ошибка: Файл не найден" not in copied \
        or ".tarnel-" in copied or "/Tarnel Converted/gone.mp4'" not in copied:
    fail(f"unexpected report {copied!r}")
say("ctrl+c -> clipboard: " + copied.splitlines()[0] + " / " + copied.splitlines()[1])
order = [key(command)]
for _ in range(3):
    press("Tab")
    order.append(key(focused()))
say("details Tab: " + " → ".join(f"{r} '{n}'" for r, n in order))
if order != [("text", "Команда ffmpeg"), ("text", "Последние строки ffmpeg"), ("push button", "Скопировано"),
             ("push button", "Закрыть")]:
    fail(f"details Tab order {order}")
press("Escape")
expect_focus("details closed", "list item", "gone.mkv")

# 8. A row focused, the pointer resting on «Конвертировать» with its tooltip up: Ctrl+Delete clears
#    the list (it never removes just the row), and the keyboard goes to «Добавить файлы».
rest_pointer_on(next(iter(nodes("push button", "Конвертировать"))))
wait_for("the tooltip of «Конвертировать»", lambda: next(
    (n for n in walk(main_window()) if n.getRoleName() == "tool tip" and (n.name or "").startswith("Конвертировать")),
    None), timeout=5)
press("ctrl+Delete")
expect_focus("ctrl+Delete with a row focused and a tooltip shown", "push button", "Добавить файлы")
wait_for("the list empty", lambda: any((n.name or "").startswith("0 ") for n in nodes("paragraph")), timeout=10)

# 9. Quitting during a batch asks first and stays by default.
press("ctrl+o")
dialog = wait_for("the source panel", panel)
rest_pointer_on(dialog)
field = wait_for("the name field", lambda: (lambda n: n if n is not None and n.getRoleName() == "text" else None)(focused()))
type_text(os.path.join(media, "clip 1.mkv"))
time.sleep(0.5)
press("Return")
rest_pointer_on(window)
wait_for("1 file in the list", lambda: any((n.name or "").startswith("1 ") for n in nodes("paragraph")), timeout=20)
press("ctrl+Return")
expect_focus("start", "push button", "Остановить", timeout=20)
press("ctrl+q")
question = wait_for("the quit question", lambda: next(
    (w for w in walk(main_window()) if w.getRoleName() == "dialog" and w.name == "Идёт конвертация. Остановить и выйти?"),
    None))
expect_focus("ctrl+q during a batch", "push button", "Остаться")
shot("walk-3-quit-question.png")
press("Return")
wait_for("the question gone", lambda: not any(
    w.getRoleName() == "dialog" and w.name.startswith("Идёт конвертация") and showing(w) for w in walk(main_window())))
time.sleep(0.5)
try:
    os.kill(app_pid, 0)
except OSError:
    fail("the application ended though the user stayed")
say("Return on «Остаться» -> still running")
print("PASS", flush=True)
