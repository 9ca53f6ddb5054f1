#!/usr/bin/env bash
# Check benchmark, for maps of scale 1, 10 and 100: read time (whole folder, all cores), the
# reference graph without and with its index of referrers, and the whole check after a read
# (references and checker). The maps are made in a temporary folder and removed at the end
# (scale 100 needs a few GB of memory).
set -euo pipefail
build="${VELKORA_BUILD_DIR:?}"
bench="$build/bench/check"
mapgen="$build/tools/velkora-mapgen/velkora-mapgen"
scales=(${VELKORA_CHECK_SCALES:-1 10 100})

for exe in "$bench" "$mapgen"; do
  if [ ! -x "$exe" ]; then
    echo "check: $exe was not built (Google Benchmark missing?)" >&2
    exit 1
  fi
done

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
printf '%-6s %10s %9s %9s %12s %9s %11s %10s %9s\n' scale records "read ms" "refs ms" "+referrers ms" "check ms" "check/read" "graph MiB" problems
for s in "${scales[@]}"; do
  map="$data/scale-$s"
  "$mapgen" --out "$map" --format 1.10 --scale "$s" --seed 1 >/dev/null
  cat "$map"/*.csv >/dev/null # warm in the page cache
  VELKORA_CHECK_MAP="$map" "$bench" --benchmark_out="$data/$s.json" --benchmark_out_format=json \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true >/dev/null 2>"$data/err" \
    || { cat "$data/err" >&2; exit 1; }
  python3 - "$data/$s.json" "$s" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
med = {b["run_name"]: b for b in data["benchmarks"] if b.get("aggregate_name") == "median"}
def find(prefix):
    return next(b for name, b in med.items() if name.startswith(prefix))
read, refs, full, check = find("BM_Read"), find("BM_Graph/referrers:0"), find("BM_Graph/referrers:1"), find("BM_Check")
print(f"{sys.argv[2]:<6} {int(read['records']):10d} {read['real_time']:9.1f} {refs['real_time']:9.1f} "
      f"{full['real_time']:12.1f} {check['real_time']:9.1f} {check['real_time'] / read['real_time']:11.2f} "
      f"{full['graph_MiB']:10.1f} {int(check['problems']):9d}")
PY
  rm -rf "$map"
done
