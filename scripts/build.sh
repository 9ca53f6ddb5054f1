#!/usr/bin/env bash
# Configures and builds the project into build/ (extra arguments go to cmake's configure step).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELKORA_BUILD_DIR:-$root/build}"

args=(-G Ninja -S "$root" -B "$build")
if command -v ccache >/dev/null 2>&1; then
  # Paths relative to the checkout, so that a fresh clone reuses what another one compiled.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake "${args[@]}" "$@"
cmake --build "$build" --parallel "${VELKORA_JOBS:-$(nproc)}"
