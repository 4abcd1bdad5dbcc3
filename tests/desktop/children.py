"""The end of a driver's child processes: asked to end, newest first, then killed when they do not
within `wait` seconds; the driver's work folder removed."""
import shutil
import subprocess


def end_all(processes, work, wait=10):
    for p in reversed(processes):
        if p.poll() is None:
            p.terminate()
    for p in processes:
        try:
            p.wait(wait)
        except subprocess.TimeoutExpired:
            p.kill()
    shutil.rmtree(work, ignore_errors=True)
