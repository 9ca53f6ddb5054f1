#!/usr/bin/env bash
# Read benchmark: every table of a synthetic map (scale 100 unless VELKORA_READ_SCALE says
# otherwise) read by the map reader, next to `wc -l` (the I/O floor) and pandas' read_csv
# (C engine) on the same files, in the same run. Reports MB/s and records/s.
set -euo pipefail
root="${VELKORA_ROOT:?}"
build="${VELKORA_BUILD_DIR:?}"
bench="$build/bench/read"
mapgen="$build/tools/velkora-mapgen/velkora-mapgen"
scale="${VELKORA_READ_SCALE:-100}"
map="$root/bench-data/read/scale-$scale"

for exe in "$bench" "$mapgen"; do
  if [ ! -x "$exe" ]; then
    echo "read: $exe was not built (Google Benchmark missing?)" >&2
    exit 1
  fi
done

# Debian's python3 (where python3-pandas installs), even when another python3 comes first.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
if ! "$py" -c "import pandas" 2>/dev/null; then
  echo "read: installing python3-pandas for the reference timings" >&2
  if [ "$(id -u)" -eq 0 ]; then
    apt-get install -y -q python3-pandas >/dev/null
  else
    sudo apt-get install -y -q python3-pandas >/dev/null
  fi
fi

if [ ! -f "$map/idx.csv" ]; then
  rm -rf "$map"
  "$mapgen" --out "$map" --format 1.10 --scale "$scale" --seed 1 >/dev/null
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# The tables (every .csv but the index), warm in the page cache.
mapfile -d '' files < <(find "$map" -maxdepth 1 -name '*.csv' ! -name idx.csv -print0 | sort -z)
cat "${files[@]}" >/dev/null

VELKORA_READ_MAP="$map" "$bench" --benchmark_out="$out/read.json" --benchmark_out_format=json \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true >/dev/null 2>"$out/err" \
  || { cat "$out/err" >&2; exit 1; }

"$py" - "$out/read.json" "${files[@]}" <<'PY'
import json, os, subprocess, sys, time
import pandas as pd

result, files = sys.argv[1], sys.argv[2:]
size = sum(os.path.getsize(f) for f in files)
mb = size / 1e6

def best(fn, runs):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times)

lines = [0]
def wc():
    outp = subprocess.run(["wc", "-l"] + files, capture_output=True, text=True, check=True).stdout
    lines[0] = int(outp.strip().splitlines()[-1].split()[0])
wc_s = best(wc, 5)
records = lines[0] - len(files)  # less one header line per table

rows = [0]
def pandas_all():
    n = 0
    for f in files:
        n += len(pd.read_csv(f, engine="c"))
    rows[0] = n
pd_s = best(pandas_all, 3)

data = json.load(open(result))
label = {"-1": "reader, table by table, 1 thread",
         "1": "reader, whole folder, 1 thread",
         "0": f"reader, whole folder, all cores ({os.cpu_count()})"}
rowsout = []
for b in data["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    arg = b["run_name"].split("threads:")[1].split("/")[0]
    secs = b["real_time"] / 1000.0
    rowsout.append((label.get(arg, arg), secs, b["records"]))
    if arg == "0":
        all_s = secs

print(f"map: {len(files)} tables, {mb:.1f} MB, {records} records")
print(f"{'':44s} {'time ms':>9s} {'MB/s':>9s} {'records/s':>13s}")
for name, secs, recs in rowsout:
    print(f"{name:44s} {secs*1000:9.1f} {mb/secs:9.1f} {recs/secs:13.0f}")
print(f"{'wc -l (I/O floor)':44s} {wc_s*1000:9.1f} {mb/wc_s:9.1f} {records/wc_s:13.0f}")
print(f"{'pandas read_csv, C engine (' + pd.__version__ + ')':44s} {pd_s*1000:9.1f} {mb/pd_s:9.1f} {rows[0]/pd_s:13.0f}")
print(f"whole folder on all cores: {pd_s/all_s:.1f}x faster than read_csv (target >= 5x), "
      f"{all_s/wc_s:.1f}x the time of wc -l (target <= 10x)")
PY
