#!/usr/bin/env bash
# The viewer in-process under xvfb-run on velkora-mapgen maps of scale 10 and 100: folder to first
# picture, twenty wheel steps and twenty drag frames (each with its repaint) from the whole map and
# from street level (200 m across), peak memory; drawn
# from the batches and, for comparison, call by call (--immediate). Each run is its own process.
# The scale-10 map is kept in bench-data/; larger ones are made in a temporary folder and removed.
set -euo pipefail
root="${VELKORA_ROOT:?}"
build="${VELKORA_BUILD_DIR:?}"
bench="$build/bench/gui"
mapgen="$build/tools/velkora-mapgen/velkora-mapgen"
data="$root/bench-data/render"
scales=(${VELKORA_GUI_SCALES:-10 100})

for tool in "$bench" "$mapgen"; do
  if [ ! -x "$tool" ]; then
    echo "gui: $tool was not built" >&2
    exit 1
  fi
done
if ! command -v xvfb-run >/dev/null; then
  echo "gui: xvfb-run is needed" >&2
  exit 1
fi

out="$(mktemp -d)"
big=""
cleanup() {
  rm -rf "$out"
  if [ -n "$big" ]; then rm -rf "$big"; fi
}
trap cleanup EXIT
for s in "${scales[@]}"; do
  if [ "$s" -ge 100 ]; then
    big="$(mktemp -d /tmp/velkora-gui-XXXXXX)"
    dir="$big/scale-$s"
  else
    dir="$data/scale-$s"
  fi
  if [ ! -f "$dir/point.csv" ]; then
    rm -rf "$dir"
    "$mapgen" --out "$dir" --format 1.10 --scale "$s" --seed 1 >/dev/null
  fi
  for path in batched immediate; do
    flag=()
    if [ "$path" = immediate ]; then flag=(--immediate); fi
    echo "-- scale $s, $path ($dir)"
    VELKORA_GUI_MAP="$dir" xvfb-run -a -s "-screen 0 1600x1000x24" "$bench" "${flag[@]}" \
      --benchmark_counters_tabular=true --benchmark_out="$out/scale-$s-$path.json" --benchmark_out_format=json "$@"
  done
  if [ -n "$big" ]; then
    rm -rf "$big"
    big=""
  fi
done

python3 - "$out" "${scales[@]}" <<'PY'
import json, sys, os
out, scales = sys.argv[1], sys.argv[2:]
print()
print(f"{'scale':>6} {'path':>10} {'first ms':>9} {'shown ms':>9} {'folder ms':>10} {'wheel ms':>9} {'drag ms':>8} {'street wheel':>13} {'street drag':>12} {'peak MB':>8}")
for s in scales:
    for path in ("batched", "immediate"):
        name = os.path.join(out, f"scale-{s}-{path}.json")
        if not os.path.exists(name):
            print(f"{s:>6} {path:>10} (no result)")
            continue
        with open(name) as f:
            runs = {b["name"].split("/")[0]: b for b in json.load(f)["benchmarks"]}
        t = lambda n: runs[n]["real_time"] if n in runs else float("nan")
        peak = max(b.get("peak_MB", 0) for b in runs.values()) if runs else float("nan")
        shown = runs["first"].get("shown_ms", float("nan")) if "first" in runs else float("nan")
        folder = runs["first"].get("folder_ms", float("nan")) if "first" in runs else float("nan")
        print(f"{s:>6} {path:>10} {t('first'):>9.0f} {shown:>9.0f} {folder:>10.0f} {t('wheel'):>9.1f} {t('drag'):>8.1f}"
              f" {t('street_wheel'):>13.1f} {t('street_drag'):>12.1f} {peak:>8.0f}")
PY
