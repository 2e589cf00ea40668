"""Reads the test program's tree through AT-SPI, moves its window, clicks its button and waits
for the label to show the click; a second click ends the program. Exit 77 when no
accessibility bus can be reached."""
import shutil
import subprocess
import sys
import time

import pyatspi
from atspi_probe import check, failures, find_app, finish

APP = "prueba accesible"


def wait_for(what, probe, want, seconds=30):
    """Polls `probe` until it answers `want`; the last answer is reported when it never does."""
    deadline = time.time() + seconds
    got = None
    while time.time() < deadline:
        try:
            got = probe()
        except Exception as e:  # noqa: BLE001 - the tree is being replaced
            got = e
        if got == want:
            return True
        time.sleep(0.1)
    failures.append(f"{what}: got {got!r}, want {want!r}")
    return False


app = find_app(APP, lambda a: a.childCount == 1 and a[0].childCount == 1 and a[0][0].childCount == 2,
               time.time() + 60)
if app is None:
    print("FAIL: the program's tree never appeared on the accessibility bus")
    sys.exit(1)

window = app[0]
check("window role", window.getRoleName(), "frame")
check("window name", window.name, APP)
view = window[0]
check("view role", view.getRoleName(), "panel")
button, label = view[0], view[1]
check("button role", button.getRoleName(), "push button")
check("button name", button.name, "Aceptar")
check("button parent", button.parent.getRoleName(), "panel")
check("button index", button.getIndexInParent(), 0)
check("button bounds (window)", tuple(button.queryComponent().getExtents(pyatspi.WINDOW_COORDS)), (10, 20, 100, 40))
check("button focusable", button.getState().contains(pyatspi.STATE_FOCUSABLE), True)
check("label role", label.getRoleName(), "label")
check("label name", label.name, "Cuenta 0")
check("label children", label.childCount, 0)
check("label bounds (window)", tuple(label.queryComponent().getExtents(pyatspi.WINDOW_COORDS)), (10, 80, 200, 30))
action = button.queryAction()
names = [action.getName(i) for i in range(action.nActions)]
check("button actions", names, ["click", "focus"])
finish()

# Screen coordinates follow the window when it moves.
if shutil.which("xdotool"):
    subprocess.run(["xdotool", "search", "--sync", "--name", f"^{APP}$", "windowmove", "200", "150"],
                   check=False, timeout=30)
    wait_for("button bounds (screen) after a move",
             lambda: tuple(button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)), (210, 170, 100, 40))
else:
    print("note: xdotool is missing, the window move is not checked")
finish()

if not action.doAction(names.index("click")):
    print("FAIL: the click was refused")
    sys.exit(1)
# The click reaches update, which counts it: the next frame's tree shows it.
wait_for("label name after the click", lambda: view[1].name, "Cuenta 1")
finish()
if not action.doAction(names.index("click")):
    print("FAIL: the second click was refused")
    sys.exit(1)
print("read the tree, followed a move and clicked")
