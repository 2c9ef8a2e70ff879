#!/usr/bin/env bash
# Runs every test program in a folder once, whole, as one process, a few at
# a time, from the folder as CTest does. Prints one line per program and the
# output of each that fails; exits non-zero when any fails.
# Usage: run-whole.sh <folder of test_* programs> [parallel runs]
set -euo pipefail
dir="$(cd "$1" && pwd)"
parallel="${2:-2}"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

run_one() {
  local name
  name="$(basename "$1")"
  if (cd "$dir" && timeout 900 "$1" --gtest_brief=1) >"$logs/$name.log" 2>&1; then
    echo "whole: $name passed"
  else
    echo "whole: $name FAILED"
    touch "$logs/$name.failed"
  fi
}

for program in "$dir"/test_*; do
  [[ -x "$program" && -f "$program" ]] || continue
  while (( $(jobs -rp | wc -l) >= parallel )); do
    wait -n || true
  done
  run_one "$program" &
done
wait

status=0
for failed in "$logs"/*.failed; do
  [[ -e "$failed" ]] || continue
  name="$(basename "$failed" .failed)"
  echo "---- $name, run whole ----"
  cat "$logs/$name.log"
  status=1
done
exit "$status"
