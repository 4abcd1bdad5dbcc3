#!/usr/bin/python3
"""One screenshot of the window for review, after an optional press of «Конвертировать».

    stick_shots.py SHOT.png still|question|eject

still: the window as it opens; question: after «Конвертировать», once the question of what fits
shows; eject: after «Конвертировать», once «Извлечь флешку» shows (then also SHOT-ejected.png
after pressing it). Exits non-zero when what is awaited never comes.
"""
import os
import subprocess
import sys
import time

import pyatspi

import accessible
from accessible import find_app, has, walk

path, mode = sys.argv[1:3]


def fail(message):
    print(f"FAIL: {message}", flush=True)
    sys.exit(1)


def wait_for(what, probe, timeout=60.0):
    return accessible.wait_for(what, probe, fail, timeout)


def find(root, role, name):
    for node in walk(root):
        if node.getRoleName() == role and node.name == name and has(node, pyatspi.STATE_SHOWING):
            return node
    return None


def press(node):
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == "Press":
            actions.doAction(i)
            return
    fail(f"'{node.name}' cannot be pressed")


def shot(window, out):
    time.sleep(1.0)  # the facts are looked at in the background; let the window draw them
    x, y, w, h = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", out], check=True)
    print(f"shot {out} ({w}x{h})", flush=True)


app = wait_for("the application", find_app)
window = wait_for("the window", lambda: next(
    (n for n in walk(app) if n.getRoleName() == "frame" and n.name == "Tarnel — Конвертер видео"), None))
time.sleep(2.0)
if mode != "still":
    # The films' probes answer first: their lengths make the estimates.
    def probed():
        rows = [n for n in walk(window) if n.getRoleName() == "list item" and (n.name or "").startswith(("Фильм ", "Film "))]
        return rows and all("0:08" in (n.description or "") for n in rows)
    wait_for("the films probed", probed, 240.0)
    press(wait_for("«Конвертировать»", lambda: find(window, "push button", "Конвертировать")))
if mode == "question":
    wait_for("the question", lambda: next(
        (n for n in walk(window) if (n.name or "").startswith("Поместятся") and has(n, pyatspi.STATE_SHOWING)), None))
    # The keyboard is on the question's first answer.
    wait_for("the keyboard on «Конвертировать N»", lambda: next(
        (n for n in walk(window) if n.getRoleName() == "push button" and (n.name or "").startswith("Конвертировать ")
         and has(n, pyatspi.STATE_FOCUSED)), None), 10.0)
if mode == "eject":
    eject = wait_for("«Извлечь флешку»", lambda: find(window, "push button", "Извлечь флешку"), 400.0)
shot(window, path)
if mode == "eject":
    press(eject)
    wait_for("the outcome", lambda: next(
        (n for n in walk(window) if (n.name or "").startswith("Флешк") and has(n, pyatspi.STATE_SHOWING)), None))
    shot(window, os.path.splitext(path)[0] + "-ejected.png")
