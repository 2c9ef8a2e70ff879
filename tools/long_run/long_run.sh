#!/usr/bin/env bash
# Runs the program on its demo under Xvfb for a long time with a scratch
# --home, samples its resident memory (VmRSS) once a minute, then closes its
# window as a person would and checks that it exits cleanly and that its live
# history passes SQLite's integrity check. Fails when resident memory grows
# by 10 % or more between the fifth minute and the end.
# Usage: long_run.sh PROGRAM [MINUTES] [SAMPLES_FILE]
# SAMPLES_FILE gets one line a minute: the minute and VmRSS in KiB, and
# SAMPLES_FILE.history one line a minute: the minute, the live history's
# span in hours, its events, the file's and its log's size in MiB, and,
# while the window shows, the longest gap in ms between presents over 5 s.
# LONG_RUN_CLOCK_RATE=N runs the program's clocks N times as fast (faketime),
# so that N program minutes pass each minute; LONG_RUN_MINIMISED=A-B keeps
# the window minimised from minute A to minute B.
set -euo pipefail
program=$1
minutes=${2:-60}
samples="$(realpath -m "${3:-long-run-rss.txt}")"
tools="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

rss_kib() {
  awk '/^VmRSS:/ {print $2}' "/proc/$1/status"
}

# Inside the display (this script again, with --in-display): run, sample,
# close, and give the program's exit status.
rate=${LONG_RUN_CLOCK_RATE:-1}
minimised=${LONG_RUN_MINIMISED:-}

history_line() {
  /usr/bin/python3 - "$1" <<'PY'
import os, sqlite3, sys
path = sys.argv[1]
try:
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
    low, high, events = db.execute("SELECT MIN(timestamp), MAX(timestamp), COUNT(*) FROM EVENTS").fetchone()
    span = (high - low) / 3_600_000 if events else 0.0
except sqlite3.Error:
    span, events = 0.0, 0
size = lambda p: os.path.getsize(p) / 1048576 if os.path.exists(p) else 0.0
print(f"{span:.2f} {events} {size(path):.1f} {size(path + '-wal'):.1f}")
PY
}

if [ "${4:-}" = "--in-display" ]; then
  home=$5
  history="$home/Documents/Tobrelin/TEMP/history.db"
  launcher=()
  if [ "$rate" != 1 ]; then
    # The library itself rather than the faketime wrapper, so that $! is
    # the program's own pid.
    launcher=(env LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1 FAKETIME="+0 x$rate")
  fi
  "${launcher[@]}" "$program" --home "$home" --close-after $(( (minutes + 10) * 60 * rate )) &
  pid=$!
  was_shown=1
  for (( minute = 0; minute <= minutes; minute++ )); do
    if (( minute > 0 )); then
      # Sleeping here paces the samples; no other thread is waited for.
      sleep 55
    fi
    kill -0 "$pid" 2>/dev/null || { echo "FAIL: the program ended at minute $minute" >&2; exit 1; }
    echo "$minute $(rss_kib "$pid")" >>"$samples"
    shown=1
    if [ -n "$minimised" ] && (( minute >= ${minimised%-*} && minute < ${minimised#*-} )); then
      shown=0
    fi
    if (( shown != was_shown )); then
      if (( shown )); then
        /usr/bin/python3 "$tools/x_iconify/x_iconify.py" "$DISPLAY" "$pid" --restore >/dev/null 2>&1 || true
      else
        /usr/bin/python3 "$tools/x_iconify/x_iconify.py" "$DISPLAY" "$pid" >/dev/null 2>&1 || true
      fi
      was_shown=$shown
    fi
    if (( shown )); then
      gap=$(/usr/bin/python3 "$tools/x_presents/x_presents.py" "$DISPLAY" "$pid" 5 --longest-gap 2>/dev/null |
        awk '{print $2}' || true)
    else
      gap=-
      sleep 5
    fi
    echo "$minute $(history_line "$history") ${gap:-?}" >>"$samples.history"
  done
  until /usr/bin/python3 "$tools/x_close/x_close.py" "$DISPLAY" "$pid" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null; do
    sleep 0.2
  done
  wait "$pid"
  exit
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
rm -f "$samples" "$samples.history"
status=0
timeout --kill-after=10 $(( (minutes + 15) * 60 )) \
  env LONG_RUN_CLOCK_RATE="$rate" LONG_RUN_MINIMISED="$minimised" \
  xvfb-run -a -s "-screen 0 1280x800x24" bash "${BASH_SOURCE[0]}" "$program" "$minutes" "$samples" --in-display "$home" ||
  status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: the program exited with status $status"
  exit 1
fi
/usr/bin/python3 - "$home/Documents/Tobrelin/TEMP/history.db" "$samples" <<'PY'
import sqlite3, sys
history, samples = sys.argv[1], sys.argv[2]
check = sqlite3.connect(f"file:{history}?mode=ro", uri=True).execute("PRAGMA integrity_check").fetchone()[0]
print(f"history integrity_check: {check}")
rows = [tuple(map(int, line.split())) for line in open(samples) if line.strip()]
for minute, kib in rows:
    print(f"minute {minute}: VmRSS {kib} KiB")
failed = check != "ok"
if rows:
    base = next(kib for minute, kib in rows if minute >= 5)
    last = rows[-1][1]
    growth = 100.0 * (last - base) / base
    print(f"VmRSS at minute 5: {base} KiB, at the end: {last} KiB, growth {growth:.1f} %")
    failed = failed or growth >= 10.0
sys.exit(1 if failed else 0)
PY
echo "PASS: clean exit after $minutes minutes"
