#!/usr/bin/env bash
# Map load and repaint benchmark on velkora-mapgen maps of scale 1, 10 and 100: load time (read,
# build, colours, arrow heads), peak memory, one 1280x800 headless repaint, and the limit of this
# machine: the same segments, triangles and points from client vertex arrays, one draw call per
# primitive type. Each scale runs in its own process so that its peak memory is its own.
set -euo pipefail
root="${VELKORA_ROOT:?}"
build="${VELKORA_BUILD_DIR:?}"
bench="$build/bench/render"
mapgen="$build/tools/velkora-mapgen/velkora-mapgen"
data="$root/bench-data/render"
scales=(${VELKORA_RENDER_SCALES:-1 10 100})

for tool in "$bench" "$mapgen"; do
  if [ ! -x "$tool" ]; then
    echo "render: $tool was not built" >&2
    exit 1
  fi
done

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for s in "${scales[@]}"; do
  dir="$data/scale-$s"
  if [ ! -f "$dir/point.csv" ]; then
    rm -rf "$dir"
    "$mapgen" --out "$dir" --format 1.10 --scale "$s" --seed 1 >/dev/null
  fi
  echo "-- scale $s ($dir)"
  VELKORA_RENDER_MAP="$dir" QT_QPA_PLATFORM=offscreen "$bench" --benchmark_counters_tabular=true \
    --benchmark_out="$out/scale-$s.json" --benchmark_out_format=json "$@"
done

python3 - "$out" "${scales[@]}" <<'PY'
import json, sys, os
out, scales = sys.argv[1], sys.argv[2:]
print()
print(f"{'scale':>6} {'elements':>9} {'load ms':>9} {'read ms':>8} {'peak MB':>8} {'repaint ms':>11} {'limit ms':>9} {'ratio':>6}"
      f" {'triangles':>10} {'segments':>10} {'points':>8}")
for s in scales:
    with open(os.path.join(out, f"scale-{s}.json")) as f:
        runs = {b["name"].split("/")[0]: b for b in json.load(f)["benchmarks"]}
    load, rd, rep, lim = runs.get("load"), runs.get("read"), runs.get("repaint"), runs.get("limit")
    if not (load and rd and rep and lim):
        print(f"{s:>6} (incomplete)")
        continue
    ratio = rep["real_time"] / lim["real_time"] if lim["real_time"] else float("nan")
    print(f"{s:>6} {int(load.get('elements', 0)):>9} {load['real_time']:>9.1f} {rd['real_time']:>8.1f} {load.get('peak_MB', 0):>8.0f}"
          f" {rep['real_time']:>11.2f} {lim['real_time']:>9.2f} {ratio:>6.2f}"
          f" {int(lim.get('triangles', 0)):>10} {int(lim.get('segments', 0)):>10} {int(lim.get('points', 0)):>8}")
PY
