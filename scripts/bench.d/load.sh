#!/usr/bin/env bash
# Load benchmark: time from the load command to the first frame and peak memory, for maps of
# scale 1, 10 and 100, reading the tables one after the other and on several threads.
# Each case runs in its own process so that its peak memory is its own.
set -euo pipefail
root="${VELKORA_ROOT:?}"
build="${VELKORA_BUILD_DIR:?}"
bench="$build/bench/load"
mapgen="$build/tools/velkora-mapgen/velkora-mapgen"
data="$root/bench-data/load"
scales=(${VELKORA_LOAD_SCALES:-1 10 100})

if [ ! -x "$bench" ]; then
  echo "load: $bench was not built (Google Benchmark missing?)" >&2
  exit 1
fi
if [ ! -x "$mapgen" ]; then
  echo "load: $mapgen was not built" >&2
  exit 1
fi

maps=""
for s in "${scales[@]}"; do
  dir="$data/scale-$s"
  if [ ! -f "$dir/point.csv" ]; then
    rm -rf "$dir"
    "$mapgen" --out "$dir" --format 1.10 --scale "$s" --seed 1 >/dev/null
  fi
  maps="$maps$s=$dir;"
done
export VELKORA_LOAD_MAPS="$maps"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
printf '%-8s %-11s %14s %14s %10s %10s\n' scale reading "first frame ms" "peak RSS MiB" shapes points
for s in "${scales[@]}"; do
  for mode in sequential parallel; do
    json="$out/$s-$mode.json"
    run=(env VELKORA_LOAD_MAPS="$maps" "$bench" "--benchmark_filter=^BM_Load/scale:$s/$mode/"
         --benchmark_out="$json" --benchmark_out_format=json)
    "${run[@]}" >/dev/null 2>"$out/err" || { cat "$out/err" >&2; exit 1; }
    python3 - "$json" "$s" "$mode" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
for b in data["benchmarks"]:
    if b.get("error_occurred"):
        print(f"{sys.argv[2]:<8} {sys.argv[3]:<11} error: {b.get('error_message')}")
        continue
    print(f"{sys.argv[2]:<8} {sys.argv[3]:<11} {b['real_time']:14.1f} {b['peak_rss_MiB']:14.1f} "
          f"{int(b['shapes']):10d} {int(b['points']):10d}")
PY
  done
done
