#!/usr/bin/env bash
# Runs the program on its demo under Xvfb for a long time with a scratch
# --home, samples its resident memory (VmRSS) once a minute, then closes its
# window as a person would and checks that it exits cleanly and that its live
# history passes SQLite's integrity check. Fails when resident memory grows
# by 10 % or more between the fifth minute and the end.
# Usage: long_run.sh PROGRAM [MINUTES] [SAMPLES_FILE]
# SAMPLES_FILE gets one line a minute: the minute and VmRSS in KiB.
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
if [ "${4:-}" = "--in-display" ]; then
  home=$5
  "$program" --home "$home" --close-after $(( (minutes + 10) * 60 )) &
  pid=$!
  for (( minute = 0; minute <= minutes; minute++ )); do
    if (( minute > 0 )); then
      # Sleeping here paces the samples; no other thread is waited for.
      sleep 60
    fi
    kill -0 "$pid" 2>/dev/null || { echo "FAIL: the program ended at minute $minute" >&2; exit 1; }
    echo "$minute $(rss_kib "$pid")" >>"$samples"
  done
  until /usr/bin/python3 "$tools/x_close/x_close.py" "$DISPLAY" "$pid" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null; do
    sleep 0.2
  done
  wait "$pid"
  exit
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
status=0
timeout --kill-after=10 $(( (minutes + 15) * 60 )) \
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
