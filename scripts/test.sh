#!/usr/bin/env bash
# Installs what is missing, checks the includes against the layers, then
# builds and runs every test: the libFuzzer targets for a fixed time each
# (clang), the thread tests under ThreadSanitizer, every test program once
# whole as one process in a plain build, and last the whole suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, so that CTest's summary of
# the whole suite is the last thing printed. Any failure stops the script
# with a non-zero exit.
#
# Each tree builds only the target test-programs: what its own runs use. The
# trees compile at -O1 with line tables only (-g1), which keeps the
# sanitizers' and GoogleTest's reports naming file and line at half the
# compile time of -O2 -g; they compile each library and test program in
# batches of files (KITE_UNITY), where most of a small file's compile was the
# headers it shares with its neighbours, and link with lld. A batch hides a
# file that leans on its neighbour's include, so every source file is also
# compiled alone, front end only (scripts/check_alone.py), before them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$repo_root/scripts/install-deps.sh"
# The layers first: a wrong include fails in a second, before any build.
/usr/bin/python3 "$repo_root/scripts/check_layers.py" --root "$repo_root"
# The layout next: a file its formatter would change fails as fast.
bash "$repo_root/scripts/check_format.sh"

# The leak checker does not follow __tls_get_addr: with Mesa's drivers
# loaded it met a stale thread-local block of a loaded library there and
# crashed at exit after a passing test (a GPU label test, every time under
# CTest). Pointers held only in such blocks are then not roots; the stacks,
# registers, static TLS and globals still are.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

check_flags="-O1 -g1 -DNDEBUG"
check_tree() {
  local dir="$1"; shift
  configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKITE_UNITY=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$check_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$check_flags" "$@"
  cmake --build "$dir" -j "$jobs" --target test-programs
}
# Each stage's end, with the time since the start, for reading where a run
# spends its time.
stage_done() {
  echo "test.sh: $1 done after $SECONDS s"
}

# Every source file compiles on its own, as in a developer's tree without
# batches: the compiler's front end alone on each, with the flags of a tree
# configured without KITE_UNITY (nothing is built there). Cached files cost
# nothing on the next run.
alone="$repo_root/build/alone"
configure "$alone" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKITE_UNITY=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$check_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$check_flags" >/dev/null
/usr/bin/python3 "$repo_root/scripts/check_alone.py" --tree "$alone" --jobs "$jobs"
stage_done "compile-alone check"

if compgen -G "$repo_root/fuzz/*.cpp" >/dev/null; then
  fuzz="$repo_root/build/fuzz"
  check_tree "$fuzz" -DKITE_FUZZ=ON -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
  stage_done "fuzz build"
  ctest --test-dir "$fuzz" --output-on-failure --no-label-summary -j "$jobs"
  stage_done "fuzz runs"
fi

if find "$repo_root/tests" -name '*Threads.cpp' | grep -q .; then
  tsan="$repo_root/build/tsan"
  check_tree "$tsan" -DKITE_TSAN=ON
  stage_done "tsan build"
  ctest --test-dir "$tsan" --output-on-failure --no-label-summary -j "$jobs"
  stage_done "tsan runs"
fi

# CTest starts one process per test and the sanitizers keep freed memory
# aside; a test that leans on another test's leftovers, or on an address not
# coming back, passes there and fails only here.
plain="$repo_root/build/plain"
check_tree "$plain"
stage_done "plain build"
bash "$repo_root/scripts/run-whole.sh" "$plain/tests" "$jobs"
stage_done "whole-program runs"

build="$repo_root/build/test"
check_tree "$build" -DKITE_SANITIZE=ON
stage_done "sanitizer build"
cd "$build"
exec ctest --output-on-failure --no-label-summary -j "$jobs" "$@"
