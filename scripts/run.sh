#!/usr/bin/env bash
# Installs what is missing, builds an optimised program and runs it.
#
# The program compiles in batches of files (KITE_UNITY), where most of a
# small file's compile is the headers it shares with its neighbours, and
# links with lld: on a two-core laptop the first build is then a few minutes,
# not ten. Only the program and the tools that make its resources are built.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$repo_root/scripts/install-deps.sh"
build="$repo_root/build/release"
configure "$build" -DCMAKE_BUILD_TYPE=Release -DKITE_BUILD_TESTS=OFF -DKITE_BUILD_BENCH=OFF \
  -DKITE_UNITY=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
cmake --build "$build" --target morvane-scout -j "$jobs"
exec "$build/app/morvane-scout" "$@"
