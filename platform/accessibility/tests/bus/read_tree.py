"""Reads the demo's tree through AT-SPI and clicks its button. Exit 77 when no accessibility bus."""
import sys
import time

try:
    import pyatspi
except Exception as e:  # noqa: BLE001
    print(f"SKIP: no AT-SPI client: {e}")
    sys.exit(77)

APP = "quorvel-bus-demo"


def find_app(deadline):
    while time.time() < deadline:
        try:
            desktop = pyatspi.Registry.getDesktop(0)
        except Exception as e:  # noqa: BLE001
            print(f"SKIP: the accessibility bus cannot start: {e}")
            sys.exit(77)
        for app in desktop:
            try:
                if app is not None and app.name == APP and app.childCount == 1 and app[0].childCount == 3:
                    return app
            except Exception:  # noqa: BLE001 - an application that went away meanwhile
                pass
        time.sleep(0.2)
    return None


failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


app = find_app(time.time() + 30)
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
if failures:
    print("FAIL:\n  " + "\n  ".join(failures))
    sys.exit(1)
if not action.doAction(0):
    print("FAIL: the click was refused")
    sys.exit(1)
print("read the tree and clicked")
