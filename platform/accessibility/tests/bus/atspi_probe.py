"""What every AT-SPI reader of the bus tests needs: the client (exit 77 without it), the wait for
an application by name, and the collected checks."""
import sys
import time

try:
    import pyatspi
except Exception as e:  # noqa: BLE001
    print(f"SKIP: no AT-SPI client: {e}")
    sys.exit(77)


def find_app(name, ready, deadline):
    """The application called `name` once `ready(app)` holds, or None at the deadline."""
    while time.time() < deadline:
        try:
            desktop = pyatspi.Registry.getDesktop(0)
        except Exception as e:  # noqa: BLE001
            print(f"SKIP: the accessibility bus cannot start: {e}")
            sys.exit(77)
        for app in desktop:
            try:
                if app is not None and app.name == name and ready(app):
                    return app
            except Exception:  # noqa: BLE001 - an application that went away meanwhile
                pass
        time.sleep(0.2)
    return None


failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def finish():
    if failures:
        print("FAIL:\n  " + "\n  ".join(failures))
        sys.exit(1)
