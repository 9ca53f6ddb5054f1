#!/usr/bin/env bash
# Point store benchmark: filling a million points, SetPoints + Normalize, and the ray and
# box searches over them.
set -euo pipefail
build="${VELKORA_BUILD_DIR:?}"
bench="$build/bench/points"
if [ ! -x "$bench" ]; then
  echo "points: $bench was not built (Google Benchmark missing?)" >&2
  exit 1
fi
"$bench" --benchmark_counters_tabular=true "$@"
