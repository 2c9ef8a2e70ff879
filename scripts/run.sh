#!/usr/bin/env bash
# Installs what is missing, builds an optimised program and runs it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$repo_root/scripts/install-deps.sh"
build="$repo_root/build/release"
configure "$build" -DCMAKE_BUILD_TYPE=Release -DKITE_BUILD_TESTS=OFF -DKITE_BUILD_BENCH=OFF
cmake --build "$build" --target morvane-scout -j "$jobs"
exec "$build/app/morvane-scout" "$@"
