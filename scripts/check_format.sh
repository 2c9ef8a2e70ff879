#!/usr/bin/env bash
# Fails on any C or C++ file that its folder's .clang-format would change,
# naming the file and the lines, so that a layout drift never lands; and on
# any one-statement body without braces in the engine and the shims, whose
# style keeps them. clang-format 14 has no brace rule: clang-format 16 formats
# each of those files twice, with and without inserting braces, and a file
# whose two results differ lacks some (the difference names the lines).
# Every file in the tree counts, tracked or not yet added (as the layering
# check reads the folders), but for those git ignores.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$repo_root"
# The files matching the patterns, NUL-separated: tracked ones still in the
# tree and new ones not ignored.
sources() {
  git ls-files -z --cached --others --exclude-standard -- "$@" | sort -zu |
    while IFS= read -r -d '' file; do
      if [[ -f "$file" ]]; then printf '%s\0' "$file"; fi
    done
}
sources '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' |
  xargs -0 -r -n 32 -P "$jobs" clang-format-14 --dry-run --Werror

braces_style="$(mktemp)"
trap 'rm -f "$braces_style"' EXIT
{ cat .clang-format; echo "InsertBraces: true"; } >"$braces_style"
export braces_style
missing_braces() {
  local file status=0
  for file in "$@"; do
    if ! diff -u --label "$file" --label "$file (with braces)" <(clang-format-16 --style=file "$file") \
      <(clang-format-16 --style="file:$braces_style" "$file"); then
      echo "$file: a one-statement body without braces (engine/ and shims/ keep them)" >&2
      status=1
    fi
  done
  return "$status"
}
export -f missing_braces
sources 'engine/*.c' 'engine/*.cpp' 'engine/*.h' 'shims/*.c' 'shims/*.cpp' 'shims/*.h' |
  xargs -0 -r -n 32 -P "$jobs" bash -c 'missing_braces "$@"' _
