#!/usr/bin/env bash
# Draw pass benchmark: frames per second of GLShapeTable::Draw over a million line shapes with
# the real GL (Mesa, surfaceless EGL) into a 1280x800 framebuffer, and the same walk with no-op
# GL entry points.
set -euo pipefail
build="${VELKORA_BUILD_DIR:?}"
bench="$build/bench/draw"
if [ ! -x "$bench" ]; then
  echo "draw: $bench was not built (Google Benchmark missing?)" >&2
  exit 1
fi
"$bench" --benchmark_counters_tabular=true "$@"
