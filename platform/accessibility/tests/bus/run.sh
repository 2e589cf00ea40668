#!/usr/bin/env bash
# Runs the demo and the AT-SPI reader on a private session bus. Exit 77 (skipped) when the
# bus or the accessibility bus cannot start.
set -u
demo="$1"
reader="$2"
. "$(dirname "$0")/bus_env.sh"
export DEMO="$demo" READER="$reader" PY="$py"
dbus-run-session -- bash -c '
  out="$(mktemp)"
  "$DEMO" > "$out" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    grep -q ready "$out" && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q ready "$out"; then
    wait $pid; rc=$?
    cat "$out"
    if [ $rc = 77 ]; then echo "SKIP: the accessibility bus cannot start"; exit 77; fi
    echo "FAIL: the demo did not start"; exit 1
  fi
  timeout 60 "$PY" "$READER"; rc=$?
  if [ $rc != 0 ]; then kill $pid 2>/dev/null; cat "$out"; exit $rc; fi
  # The click must reach the demo'\''s callback, which then ends the demo.
  timeout 30 tail --pid=$pid -f /dev/null
  wait $pid; rc=$?
  cat "$out"
  if [ $rc != 0 ]; then echo "FAIL: the click did not reach the callback (demo exit $rc)"; exit 1; fi
  echo "OK"
'
