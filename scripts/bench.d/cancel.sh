#!/usr/bin/env bash
# Cancel latency of a load, for a map of scale 100 (VELKORA_CANCEL_SCALES for others): the time
# from a cancel request to the end of the stage's worker and to the return of the load call on the
# caller's thread (what the window waits for), at moments spread over the point table,
# the read, the reader's finishing, the element build (early, middle, late), colours and the
# inspection after the first picture; median and maximum per stage. The scale-100 map is
# /tmp/s100 when it is there (VELKORA_CANCEL_MAP names another), else it is made in a temporary
# folder and removed; smaller ones are kept in bench-data/. VELKORA_CANCEL_MOMENTS sets the
# moments per stage (default 4), VELKORA_CANCEL_STAGES limits the stages.
set -euo pipefail
root="${VELKORA_ROOT:?}"
build="${VELKORA_BUILD_DIR:?}"
bench="$build/bench/cancel"
mapgen="$build/tools/velkora-mapgen/velkora-mapgen"
data="$root/bench-data/cancel"
scales=(${VELKORA_CANCEL_SCALES:-100})

for tool in "$bench" "$mapgen"; do
  if [ ! -x "$tool" ]; then
    echo "cancel: $tool was not built" >&2
    exit 1
  fi
done

big=""
cleanup() {
  if [ -n "$big" ]; then rm -rf "$big"; fi
}
trap cleanup EXIT
for s in "${scales[@]}"; do
  if [ "$s" -eq 100 ] && [ -n "${VELKORA_CANCEL_MAP:-}" ]; then
    dir="$VELKORA_CANCEL_MAP"
  elif [ "$s" -eq 100 ] && [ -f /tmp/s100/point.csv ]; then
    dir=/tmp/s100
  elif [ "$s" -ge 100 ]; then
    big="$(mktemp -d /tmp/velkora-cancel-XXXXXX)"
    dir="$big/scale-$s"
  else
    dir="$data/scale-$s"
  fi
  if [ ! -f "$dir/point.csv" ]; then
    rm -rf "$dir"
    "$mapgen" --out "$dir" --format 1.10 --scale "$s" --seed 1 >/dev/null
  fi
  echo "-- scale $s ($dir)"
  VELKORA_CANCEL_MAP="$dir" "$bench"
  if [ -n "$big" ]; then
    rm -rf "$big"
    big=""
  fi
done
