# Shared by the build scripts: where the repository is and how many jobs to run.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
configure() {
  local dir="$1"; shift
  cmake -S "$repo_root" -B "$dir" -G Ninja "$@"
}
# Cache compilations by paths relative to the checkout, so that every clone
# (a developer's worktrees, CI's fresh clone) shares one compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$repo_root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
# Lets the cache keep files compiled with a precompiled header (KITE_TEST_PCH).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
