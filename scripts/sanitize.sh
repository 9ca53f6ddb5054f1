#!/usr/bin/env bash
# Builds the tree with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/ and
# runs every test there. Leaks reported inside the system's libraries (D-Bus, fontconfig, Qt's
# own caches) are suppressed by scripts/lsan.supp; a leak of ours still fails its test.
# scripts/sanitize.sh [CTEST ARGS ...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELKORA_SANITIZE_BUILD_DIR:-$root/build-sanitize}"

"$root/scripts/setup.sh"
# clang where it is installed: the same tree then also holds the fuzz targets (scripts/fuzz.sh
# with VELKORA_FUZZ_BUILD_DIR pointing here builds them without a tree of their own).
args=(-DVELKORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if command -v clang++ >/dev/null 2>&1 && command -v clang >/dev/null 2>&1; then
  args+=(-DCMAKE_C_COMPILER="$(command -v clang)" -DCMAKE_CXX_COMPILER="$(command -v clang++)" -DVELKORA_FUZZ=ON)
fi
VELKORA_BUILD_DIR="$build" "$root/scripts/build.sh" "${args[@]}"

# Keep libraries mapped until exit so that leaks in plugins are named by their module.
export LD_PRELOAD="$build/testsupport/libVelkoraKeepLoaded.so${LD_PRELOAD:+:$LD_PRELOAD}"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

# Mesa's software rasteriser without threads of its own: LeakSanitizer cannot stop a thread
# that is ending while it scans at exit.
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
# Nor Mesa's shader-cache thread, which its own exit handler stops just before that scan.
export MESA_SHADER_CACHE_DISABLE="${MESA_SHADER_CACHE_DISABLE:-true}"

cd "$build"
# LeakSanitizer's exit-time scan now and then fails to stop a thread ("Tracer caught signal"),
# which fails a test that passed, and under load it can do so twice in a row: such a test runs
# up to four times. A real leak fails every run.
ctest_args=(--output-on-failure --parallel "${VELKORA_JOBS:-$(nproc)}" --repeat until-pass:4 "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" ctest "${ctest_args[@]}"
else
  exec ctest "${ctest_args[@]}"
fi
