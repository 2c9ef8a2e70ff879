# Shared by the build scripts: where the repository is and how many jobs to run.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
configure() {
  local dir="$1"; shift
  cmake -S "$repo_root" -B "$dir" -G Ninja "$@"
}
