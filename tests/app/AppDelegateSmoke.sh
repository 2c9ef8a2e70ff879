#!/usr/bin/env bash
# Runs the program on the demo in a virtual display, with its documents,
# caches and settings in a scratch folder, until its live history database
# holds a sweep; then closes its window as a person would and checks that it
# exits cleanly.
# Usage: AppDelegateSmoke.sh PROGRAM [SECONDS]
# SECONDS bounds the wait for the first sweep; only a run that never records
# reaches it.
set -euo pipefail
program=$1
seconds=${2:-120}
closer="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tools/x_close/x_close.py"

# Read-only, so that polling the file of the running program neither
# checkpoints nor removes its log.
sweeps() {
  sqlite3 -readonly "$history" "SELECT COUNT(*) FROM EVENTS WHERE event_type = 2;" 2>/dev/null || echo 0
}

# Inside the display (this script again, with --in-display): start the
# program, wait for a sweep, close the window, and give the program's exit
# status. Its own --close-after and the time-out only catch a hang.
if [ "${3:-}" = "--in-display" ]; then
  home=$4
  history="$home/Documents/Tobrelin/TEMP/history.db"
  "$program" --close-after $((seconds + 60)) --home "$home" &
  pid=$!
  waited=0
  while (( $(sweeps) <= 0 && waited < seconds * 5 )) && kill -0 "$pid" 2>/dev/null; do
    sleep 0.2
    waited=$((waited + 1))
  done
  until /usr/bin/python3 "$closer" "$DISPLAY" "$pid" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null; do
    sleep 0.2
  done
  wait "$pid"
  exit
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
history="$home/Documents/Tobrelin/TEMP/history.db"

status=0
timeout --kill-after=10 $((seconds + 120)) \
  xvfb-run -a -s "-screen 0 1280x800x24" bash "${BASH_SOURCE[0]}" "$program" "$seconds" --in-display "$home" ||
  status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: the program exited with status $status"
  exit 1
fi

if [ ! -f "$history" ]; then
  echo "FAIL: no history database at $history"
  exit 1
fi
events=$(sweeps)
if [ "$events" -le 0 ]; then
  echo "FAIL: the history database holds no sweeps"
  exit 1
fi
echo "PASS: clean exit after the first sweeps, $events sweeps in the history"
