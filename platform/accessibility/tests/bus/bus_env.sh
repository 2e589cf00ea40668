# Sourced by the bus test runners: skips (exit 77) without a session bus or the AT-SPI client,
# sets `py` to the interpreter that has the client, and leaves no inherited bus address behind.
if ! command -v dbus-run-session >/dev/null 2>&1; then
  echo "SKIP: dbus-run-session is missing (install dbus)"; exit 77
fi
# The system interpreter: the AT-SPI client is a Debian package.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
if ! "$py" -c 'import pyatspi' >/dev/null 2>&1; then
  echo "SKIP: the AT-SPI client (python3-pyatspi) is missing"; exit 77
fi
unset AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
# The readers import atspi_probe from beside this file (no bytecode left in the source tree).
export PYTHONDONTWRITEBYTECODE=1
export PYTHONPATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)${PYTHONPATH:+:$PYTHONPATH}"
