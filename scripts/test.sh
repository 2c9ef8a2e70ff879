#!/usr/bin/env bash
# Installs what is missing, checks the includes against the layers, then
# builds and runs every test: the libFuzzer targets for a fixed time each
# (clang), the thread tests under ThreadSanitizer, and last the whole suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, so that CTest's
# summary of the whole suite is the last thing printed. Any failure stops
# the script with a non-zero exit.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$repo_root/scripts/install-deps.sh"
# The layers first: a wrong include fails in a second, before any build.
/usr/bin/python3 "$repo_root/scripts/check_layers.py" --root "$repo_root"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

if compgen -G "$repo_root/fuzz/*.cpp" >/dev/null; then
  fuzz="$repo_root/build/fuzz"
  configure "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKITE_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
  cmake --build "$fuzz" -j "$jobs"
  ctest --test-dir "$fuzz" --output-on-failure --no-label-summary -j "$jobs"
fi

if find "$repo_root/tests" -name '*Threads.cpp' | grep -q .; then
  tsan="$repo_root/build/tsan"
  configure "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKITE_TSAN=ON
  cmake --build "$tsan" -j "$jobs"
  ctest --test-dir "$tsan" --output-on-failure --no-label-summary -j "$jobs"
fi

build="$repo_root/build/test"
configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKITE_SANITIZE=ON
cmake --build "$build" -j "$jobs"
cd "$build"
exec ctest --output-on-failure --no-label-summary -j "$jobs" "$@"
