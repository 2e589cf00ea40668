#!/usr/bin/env bash
# Runs the bus test program in a real window and reads its tree through the AT-SPI client, on
# a private session bus. Exit 77 (skipped) when the display, the bus or the client is missing.
set -u
app="$1"
reader="$2"
if [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: no display server (DISPLAY is unset)"; exit 77
fi
if ! command -v dbus-run-session >/dev/null 2>&1; then
  echo "SKIP: dbus-run-session is missing (install dbus)"; exit 77
fi
# The system interpreter: the AT-SPI client is a Debian package.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
if ! "$py" -c 'import pyatspi' >/dev/null 2>&1; then
  echo "SKIP: the AT-SPI client (python3-pyatspi) is missing"; exit 77
fi
# The program reads the shared settings at start: keep it away from the user's own.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export APP="$app" READER="$reader" PY="$py"
unset AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
dbus-run-session -- bash -c '
  out="$(mktemp)"
  "$APP" > "$out" 2>&1 &
  pid=$!
  timeout 120 "$PY" "$READER"; rc=$?
  # The second click ends the program by itself.
  if ! timeout 30 tail --pid=$pid -f /dev/null; then
    kill -KILL $pid 2>/dev/null
    [ $rc = 0 ] && { echo "FAIL: the program did not end after the second click"; rc=1; }
  fi
  wait $pid; app_rc=$?
  cat "$out"
  if [ $rc = 0 ] && [ "$(grep -c "^update:aceptar$" "$out")" != 2 ]; then
    echo "FAIL: the clicks did not reach update"; rc=1
  fi
  if [ $rc = 0 ] && [ $app_rc != 0 ]; then
    echo "FAIL: the program ended with status $app_rc"; rc=1
  fi
  rm -f "$out"
  [ $rc = 0 ] && echo "OK"
  exit $rc
'
