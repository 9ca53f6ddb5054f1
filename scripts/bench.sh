#!/usr/bin/env bash
# Runs the benchmarks: scripts/bench.sh [NAME ...]; with no name every benchmark in scripts/bench.d runs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export VELKORA_ROOT="$root"
# A Release tree of its own, so that the test build in build/ is left as it is.
export VELKORA_BUILD_DIR="${VELKORA_BENCH_BUILD_DIR:-$root/build-bench}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release >/dev/null

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$root"/scripts/bench.d/*.sh; do names+=("$(basename "$f" .sh)"); done
fi
for n in "${names[@]}"; do
  script="$root/scripts/bench.d/$n.sh"
  if [ ! -f "$script" ]; then
    echo "bench: no benchmark named '$n' (have: $(ls "$root/scripts/bench.d" | sed 's/\.sh$//' | tr '\n' ' '))" >&2
    exit 2
  fi
  echo "== $n"
  bash "$script"
done
