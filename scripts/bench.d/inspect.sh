#!/usr/bin/env bash
# velkora-inspect benchmark, for maps of scale 1, 10 and 100 (VELKORA_INSPECT_SCALES): wall
# time (median of 3 runs, with the process's start and exit) and peak resident memory (largest of them) of the listing, of the
# read alone (--dump of no table), of --check and of --record. The maps are made in a
# temporary folder and removed at the end.
set -euo pipefail
build="${VELKORA_BUILD_DIR:?}"
inspect="$build/tools/velkora-inspect/velkora-inspect"
mapgen="$build/tools/velkora-mapgen/velkora-mapgen"
scales=(${VELKORA_INSPECT_SCALES:-1 10 100})
runs=3

for exe in "$inspect" "$mapgen"; do
  if [ ! -x "$exe" ]; then
    echo "inspect: $exe was not built" >&2
    exit 1
  fi
done
if [ ! -x /usr/bin/time ]; then
  echo "inspect: /usr/bin/time is needed (Debian package time)" >&2
  exit 1
fi

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

# One row: median wall time in ms and the largest peak in MiB of `runs` runs.
measure() {
  local name="$1" scale="$2"
  shift 2
  local times=() peak=0 begin end kb
  for _ in $(seq "$runs"); do
    begin="$(date +%s%N)"
    /usr/bin/time -f '%M' -o "$data/time" "$inspect" "$@" >/dev/null 2>"$data/err" || true
    end="$(date +%s%N)"
    kb="$(tail -n 1 "$data/time")"
    [[ "$kb" =~ ^[0-9]+$ ]] || { cat "$data/err" "$data/time" >&2; exit 1; }
    times+=("$(((end - begin) / 1000000))")
    [ "$kb" -gt "$peak" ] && peak="$kb"
  done
  local median
  median="$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")"
  awk -v s="$scale" -v n="$name" -v t="$median" -v k="$peak" 'BEGIN { printf "%-6s %-10s %10d %10.1f\n", s, n, t, k / 1024 }'
}

printf '%-6s %-10s %10s %10s\n' scale run "wall ms" "peak MiB"
for s in "${scales[@]}"; do
  map="$data/scale-$s"
  "$mapgen" --out "$map" --format 1.10 --scale "$s" --seed 1 >/dev/null
  cat "$map"/*.csv >/dev/null # warm in the page cache
  measure listing "$s" "$map"
  measure read "$s" "$map" --dump none.csv
  measure check "$s" "$map" --check
  measure record "$s" "$map" --record lane.csv 100
  rm -rf "$map"
done
