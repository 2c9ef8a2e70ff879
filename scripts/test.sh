#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them all. CTest's summary is the last
# thing printed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$repo_root/scripts/install-deps.sh"
build="$repo_root/build/test"
configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKITE_SANITIZE=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
exec ctest --output-on-failure --no-label-summary -j "$jobs" "$@"
