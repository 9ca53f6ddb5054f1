#!/usr/bin/env bash
# Load benchmark: time from the load command to the first frame and peak memory, for maps of
# scale 1, 10 and 100, reading the tables one after the other and on several threads.
# Each case runs in its own process so that its peak memory is its own. Last, ten loads in a
# row in one process: resident memory after the first and after the tenth.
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
printf '%-6s %-11s %14s %9s %10s %9s %13s %9s %9s\n' scale reading "first frame ms" "point ms" "folder ms" "frame ms" "peak RSS MiB" shapes points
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
        print(f"{sys.argv[2]:<6} {sys.argv[3]:<11} error: {b.get('error_message')}")
        continue
    print(f"{sys.argv[2]:<6} {sys.argv[3]:<11} {b['real_time']:14.1f} {b['point_ms']:9.1f} {b['folder_ms']:10.1f} "
          f"{b['frame_ms']:9.1f} {b['peak_rss_MiB']:13.1f} {int(b['shapes']):9d} {int(b['points']):9d}")
PY
  done
done

# Ten loads in a row in one process, each followed by the viewer's inspection.
echo
printf '%-6s %16s %16s %9s %13s\n' scale "RSS 1st load MiB" "RSS 10th MiB" growth "peak RSS MiB"
for s in "${scales[@]}"; do
  json="$out/$s-reload.json"
  env VELKORA_LOAD_MAPS="$maps" "$bench" "--benchmark_filter=^BM_Reload/scale:$s/" \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null 2>"$out/err" || { cat "$out/err" >&2; exit 1; }
  python3 - "$json" "$s" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("error_occurred"):
        print(f"{sys.argv[2]:<6} error: {b.get('error_message')}")
        continue
    print(f"{sys.argv[2]:<6} {b['rss_first_MiB']:16.1f} {b['rss_tenth_MiB']:16.1f} {b['growth_pct']:8.1f}% {b['peak_rss_MiB']:13.1f}")
PY
done
