#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (under a virtual display when none is set).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELKORA_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh"

cd "$build"
ctest_args=(--output-on-failure --parallel "${VELKORA_JOBS:-$(nproc)}" "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" ctest "${ctest_args[@]}"
else
  exec ctest "${ctest_args[@]}"
fi
