#!/usr/bin/env bash
# Runs the bus test program in a real window and reads its tree through the AT-SPI client, on
# a private session bus. Exit 77 (skipped) when the display, the bus or the client is missing.
set -u
app="$1"
reader="$2"
# The shared runner set-up and reader helpers of the accessibility library's bus test.
bus_common="$3"
if [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: no display server (DISPLAY is unset)"; exit 77
fi
. "$bus_common/bus_env.sh"
# The program reads the shared settings at start: keep it away from the user's own.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export APP="$app" READER="$reader" PY="$py"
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
