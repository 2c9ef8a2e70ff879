#!/usr/bin/env bash
# Installs the build tree into a scratch prefix as `cmake --install` does for
# a user, checks the desktop entry, icon and udev rule are in their XDG
# places and the entry is valid and runs the installed program, then runs the installed program from
# another folder, without MORVANE_SCOUT_RESOURCES, through the smoke run:
# it must find its resources beside it in PREFIX/share/morvane-scout, record
# sweeps of the demo and close cleanly.
# Usage: InstalledProgram.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$1
seconds=${2:-120}
smoke="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/AppDelegateSmoke.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"

for f in bin/morvane-scout \
         share/applications/morvane-scout.desktop \
         share/icons/hicolor/scalable/apps/morvane-scout.svg \
         share/icons/hicolor/128x128/apps/morvane-scout.png \
         share/morvane-scout/udev/60-morvane-scout.rules \
         share/morvane-scout/localization/en.json; do
  if [ ! -e "$prefix/$f" ]; then
    echo "FAIL: the install left no $f"
    exit 1
  fi
done
if ! compgen -G "$prefix/share/morvane-scout/packets/*" >/dev/null; then
  echo "FAIL: the install left no demo packet files"
  exit 1
fi
desktop-file-validate "$prefix/share/applications/morvane-scout.desktop"
# A menu starts the entry with the session's PATH, which may not hold
# PREFIX/bin until the next login: the entry names the program by its path.
if ! grep -qxF "Exec=$prefix/bin/morvane-scout" "$prefix/share/applications/morvane-scout.desktop"; then
  echo "FAIL: the desktop entry does not run $prefix/bin/morvane-scout:"
  grep '^Exec=' "$prefix/share/applications/morvane-scout.desktop"
  exit 1
fi

cd "$scratch"
status=0
env -u MORVANE_SCOUT_RESOURCES bash "$smoke" "$prefix/bin/morvane-scout" "$seconds" >"$scratch/run.log" 2>&1 || status=$?
cat "$scratch/run.log"
if [ "$status" -ne 0 ]; then
  echo "FAIL: the installed program's run failed"
  exit 1
fi
if grep -q " not found" "$scratch/run.log"; then
  echo "FAIL: the installed program missed some of its resources"
  exit 1
fi
echo "PASS: the installed program found its resources and closed cleanly"
