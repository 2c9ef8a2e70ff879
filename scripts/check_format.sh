#!/usr/bin/env bash
# Fails on any C or C++ file that its folder's .clang-format would change,
# naming the file and the lines, so that a layout drift never lands.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$repo_root"
git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' |
  xargs -0 -n 32 -P "$jobs" clang-format-14 --dry-run --Werror
