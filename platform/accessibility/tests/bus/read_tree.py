"""Reads the demo's tree through AT-SPI and clicks its button. Exit 77 when no accessibility bus."""
import sys
import time

import pyatspi
from atspi_probe import check, find_app, finish

APP = "quorvel-bus-demo"

app = find_app(APP, lambda a: a.childCount == 1 and a[0].childCount == 3, time.time() + 30)
if app is None:
    print("FAIL: the demo's tree never appeared on the accessibility bus")
    sys.exit(1)

window = app[0]
check("window role", window.getRoleName(), "frame")
check("window name", window.name, "Demo window")
button, sound, score = window[0], window[1], window[2]
check("button role", button.getRoleName(), "push button")
check("button name", button.name, "Aceptar")
check("button parent", button.parent.name, "Demo window")
check("button index", button.getIndexInParent(), 0)
check("button bounds (screen)", tuple(button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)), (110, 70, 100, 40))
check("button bounds (window)", tuple(button.queryComponent().getExtents(pyatspi.WINDOW_COORDS)), (10, 20, 100, 40))
check("button focused", button.getState().contains(pyatspi.STATE_FOCUSED), True)
check("check box role", sound.getRoleName(), "check box")
check("check box checked", sound.getState().contains(pyatspi.STATE_CHECKED), True)
check("label role", score.getRoleName(), "label")
check("label name", score.name, "Puntos")
check("label value", score.queryValue().currentValue, 42.0)
check("label children", score.childCount, 0)

action = button.queryAction()
names = [action.getName(i) for i in range(action.nActions)]
check("button actions", names, ["click", "focus"])
finish()
if not action.doAction(0):
    print("FAIL: the click was refused")
    sys.exit(1)
print("read the tree and clicked")
