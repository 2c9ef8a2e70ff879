#!/usr/bin/env bash
# Runs every test program in a folder once, whole, as one process, a few at
# a time, from the folder as CTest does. Prints one line per program and the
# output of each that fails; exits non-zero when any fails. Each program gets
# an empty temporary folder (TMPDIR) of its own and fails when it leaves
# anything there: the test main keeps every test's files, a death-test
# child's included, in a private folder below it that it removes at the end.
# Usage: run-whole.sh <folder of test_* programs> [parallel runs]
set -euo pipefail
dir="$(cd "$1" && pwd)"
parallel="${2:-2}"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

run_one() {
  local name
  name="$(basename "$1")"
  local tmp="$logs/$name.tmp"
  mkdir "$tmp"
  if (cd "$dir" && TMPDIR="$tmp" timeout 900 "$1" --gtest_brief=1) >"$logs/$name.log" 2>&1; then
    if [[ -z "$(ls -A "$tmp")" ]]; then
      echo "whole: $name passed"
      return
    fi
    { echo "whole: $name left files in its temporary folder:"; ls -lAR "$tmp"; } >>"$logs/$name.log"
  fi
  echo "whole: $name FAILED"
  touch "$logs/$name.failed"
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
