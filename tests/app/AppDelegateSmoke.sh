#!/usr/bin/env bash
# Runs the program on the demo for a few seconds in a virtual display, with
# its documents, caches and settings in a scratch folder, and checks that it
# exits cleanly and that its live history database received events.
# Usage: AppDelegateSmoke.sh PROGRAM [SECONDS]
set -euo pipefail
program=$1
seconds=${2:-10}

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# The program closes its own window; the time-out only catches a hang.
status=0
timeout --kill-after=10 $((seconds + 60)) \
  xvfb-run -a -s "-screen 0 1280x800x24" "$program" --close-after "$seconds" --home "$home" || status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: the program exited with status $status"
  exit 1
fi

history="$home/Documents/Tobrelin/TEMP/history.db"
if [ ! -f "$history" ]; then
  echo "FAIL: no history database at $history"
  exit 1
fi
events=$(sqlite3 "$history" "SELECT COUNT(*) FROM EVENTS WHERE event_type = 2;")
if [ "$events" -le 0 ]; then
  echo "FAIL: the history database holds no sweeps"
  exit 1
fi
echo "PASS: clean exit after $seconds s, $events sweeps in the history"
