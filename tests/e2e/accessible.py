"""The application as the accessibility bus (AT-SPI) shows it: the helpers every driver of the
real window shares."""
import time

import pyatspi


def walk(node):
    """`node` and everything under it, depth first."""
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def has(node, which):
    return node.getState().contains(which)


def find_app(name="tarnel"):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def wait_for(what, probe, fail, timeout=90.0, pause=lambda: time.sleep(0.25)):
    """The first true answer of `probe`; `fail` is told what was awaited when none comes within
    `timeout` seconds. The tree changes under the probe while the window rebuilds: an error while
    looking counts as no answer yet."""
    end = time.time() + timeout
    while time.time() < end:
        try:
            found = probe()
        except Exception:
            found = None
        if found:
            return found
        pause()
    fail(f"timed out waiting for {what}")
