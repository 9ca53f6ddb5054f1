#!/usr/bin/env bash
# Map load and repaint benchmark on velkora-mapgen maps of scale 1, 10 and 100, side by side:
# load (read, build, colours, arrow heads), the first picture after it (batches captured), peak
# memory, 1280x800 headless repaints of the whole map from the south drawn call by call
# (immediate) and from the batches (batched), the limit of this machine (what the immediate
# repaint draws, from client vertex arrays, one draw call per primitive type), the ratio
# batched / limit, the same from above, a street-level view (200 m across) and what each path
# draws. Each scale runs in its own process so that its peak memory is its own. Maps of scale 1
# and 10 are kept in bench-data/; larger ones are made in a temporary folder and removed.
# Extra arguments go to the benchmark program (--immediate draws every repaint call by call).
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
big=""
cleanup() {
  rm -rf "$out"
  if [ -n "$big" ]; then rm -rf "$big"; fi
}
trap cleanup EXIT
for s in "${scales[@]}"; do
  if [ "$s" -ge 100 ]; then
    big="$(mktemp -d /tmp/velkora-render-XXXXXX)"
    dir="$big/scale-$s"
  else
    dir="$data/scale-$s"
  fi
  if [ ! -f "$dir/point.csv" ]; then
    rm -rf "$dir"
    "$mapgen" --out "$dir" --format 1.10 --scale "$s" --seed 1 >/dev/null
  fi
  echo "-- scale $s ($dir)"
  VELKORA_RENDER_MAP="$dir" QT_QPA_PLATFORM=offscreen "$bench" --benchmark_counters_tabular=true \
    --benchmark_out="$out/scale-$s.json" --benchmark_out_format=json "$@"
  if [ -n "$big" ]; then
    rm -rf "$big"
    big=""
  fi
done

python3 - "$out" "${scales[@]}" <<'PY'
import json, sys, os
out, scales = sys.argv[1], sys.argv[2:]
rows = []
for s in scales:
    with open(os.path.join(out, f"scale-{s}.json")) as f:
        runs = {b["name"].split("/")[0]: b for b in json.load(f)["benchmarks"]}
    rows.append((s, runs))

def ms(r, name):
    b = r.get(name)
    return b["real_time"] if b else float("nan")

def counter(r, name, key):
    b = r.get(name)
    return b.get(key, float("nan")) if b else float("nan")

def num(x):
    return "-" if x != x else str(int(x))

print()
print(f"{'scale':>6} {'elements':>9} {'load ms':>8} {'first ms':>9} {'peak MB':>8} {'immediate':>10} {'batched':>8}"
      f" {'limit':>7} {'ratio':>6} {'above imm':>10} {'above bat':>10} {'street':>7} {'street imm':>11}")
for s, r in rows:
    lim = ms(r, "limit")
    ratio = ms(r, "batched") / lim if lim else float("nan")
    peak = max(counter(r, n, "peak_MB") for n in ("load", "immediate", "batched"))
    print(f"{s:>6} {num(counter(r, 'load', 'elements')):>9} {ms(r, 'load'):>8.0f} {counter(r, 'batched', 'first_ms'):>9.0f}"
          f" {peak:>8.0f} {ms(r, 'immediate'):>10.1f} {ms(r, 'batched'):>8.1f} {lim:>7.1f} {ratio:>6.2f}"
          f" {ms(r, 'immediate_above'):>10.1f} {ms(r, 'batched_above'):>10.1f} {ms(r, 'street'):>7.1f}"
          f" {ms(r, 'street_immediate'):>11.1f}")
print()
print("drawn per repaint (whole map from the south; street level for the batches at street level)")
print(f"{'scale':>6} {'path':>9} {'triangles':>10} {'segments':>10} {'points':>9} {'calls':>7}")
for s, r in rows:
    for path, name in (("immediate", "limit"), ("batched", "batched"), ("street", "street")):
        print(f"{s:>6} {path:>9} {num(counter(r, name, 'triangles')):>10} {num(counter(r, name, 'segments')):>10}"
              f" {num(counter(r, name, 'points')):>9} {num(counter(r, name, 'calls')):>7}")
PY
