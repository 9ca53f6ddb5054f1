#!/usr/bin/env bash
# Picking benchmark: index build time, pick time and cursor-coordinate time (mean and worst over
# 1000 random pixels of a 1280 × 800 view from the south; the worst also as CPU time, which a
# preemption on a busy machine does not inflate), the same picks at street level (200 m across),
# and the index's memory, for maps of scale 1, 10 and 100. Each scale runs in its own process.
set -euo pipefail
root="${VELKORA_ROOT:?}"
build="${VELKORA_BUILD_DIR:?}"
bench="$build/bench/pick"
mapgen="$build/tools/velkora-mapgen/velkora-mapgen"
data="${VELKORA_PICK_DATA:-$root/bench-data/pick}"
scales=(${VELKORA_PICK_SCALES:-1 10 100})

if [ ! -x "$bench" ]; then
  echo "pick: $bench was not built (Google Benchmark missing?)" >&2
  exit 1
fi
if [ ! -x "$mapgen" ]; then
  echo "pick: $mapgen was not built" >&2
  exit 1
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
printf '%-6s %9s %10s %9s %8s %9s %9s %9s %9s %9s %10s %5s %9s %9s %5s\n' scale elements primitives \
  "build ms" "pick µs" "max µs" "max cpu" "cursor µs" "max µs" "max cpu" "index MiB" hits "street µs" \
  "max µs" hits
for s in "${scales[@]}"; do
  dir="$data/scale-$s"
  if [ ! -f "$dir/point.csv" ]; then
    rm -rf "$dir"
    "$mapgen" --out "$dir" --format 1.10 --scale "$s" --seed 1 >/dev/null
  fi
  json="$out/$s.json"
  env VELKORA_PICK_MAPS="$s=$dir" "$bench" --benchmark_out="$json" --benchmark_out_format=json \
    >/dev/null 2>"$out/err" || { cat "$out/err" >&2; exit 1; }
  python3 - "$json" "$s" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("error_occurred"):
        print(f"{sys.argv[2]:<6} error: {b.get('error_message')}")
        continue
    print(f"{sys.argv[2]:<6} {int(b['elements']):9d} {int(b['primitives']):10d} {b['build_ms']:9.1f} "
          f"{b['pick_mean_us']:8.1f} {b['pick_max_us']:9.1f} {b['pick_cpu_max_us']:9.1f} "
          f"{b['cursor_mean_us']:9.1f} {b['cursor_max_us']:9.1f} {b['cursor_cpu_max_us']:9.1f} "
          f"{b['index_MiB']:10.1f} {b['hit_share']:5.2f} {b['street_pick_mean_us']:9.1f} "
          f"{b['street_pick_max_us']:9.1f} {b['street_hit_share']:5.2f}")
PY
done
