#!/usr/bin/env bash
# Fuzzes table reading and folder listing with libFuzzer: scripts/fuzz.sh SECONDS
# Builds the fuzz target with clang into build-fuzz/ and runs it on a corpus made from the
# sample maps; crashes are written to build-fuzz/fuzz-artifacts/.
set -euo pipefail
seconds="${1:-}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh SECONDS" >&2
  exit 2
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELKORA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
cc="$(command -v clang || true)"
cxx="$(command -v clang++ || true)"
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "fuzz: clang and clang++ are needed (apt-get install clang)" >&2
  exit 1
fi

args=(-G Ninja -S "$root" -B "$build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx"
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORA_FUZZ=ON -DVELKORA_DIRS=velkora_road)
if command -v ccache >/dev/null 2>&1; then
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake "${args[@]}" >/dev/null
cmake --build "$build" --target velkora-fuzz-read

# Seed corpus: the start of every sample table as a table input of its kind, and small
# folders made of the sample's idx.csv and point.csv.
corpus="$build/fuzz-corpus"
mkdir -p "$corpus" "$build/fuzz-artifacts"
python3 - "$root/samples" "$corpus" <<'PY'
import os, sys
samples, corpus = sys.argv[1], sys.argv[2]
kinds = {"point.csv": 1, "line.csv": 2, "area.csv": 3, "vector.csv": 4, "pole.csv": 5,
         "box.csv": 6, "dtlane.csv": 7, "node.csv": 8, "lane.csv": 9}
n = 0
for town in sorted(os.listdir(samples)):
    folder = os.path.join(samples, town)
    if not os.path.isdir(folder):
        continue
    idx = os.path.join(folder, "idx.csv")
    codes = {}
    if os.path.exists(idx):
        with open(idx, "rb") as f:
            for line in f.read().split(b"\n")[1:]:
                parts = line.split(b",")
                if len(parts) >= 3:
                    codes[parts[2]] = parts[1]
    code_ids = {b"R001": 11, b"R002": 12, b"R003": 13, b"R004": 14, b"R005": 15, b"P001": 16,
                b"P002": 17, b"P003": 18, b"P004": 19, b"P005": 20, b"S001": 21, b"S002": 22,
                b"S003": 23, b"K001": 24, b"K002": 25, b"K003": 26, b"K004": 27, b"K005": 28,
                b"K006": 29, b"K007": 30, b"K008": 31, b"K009": 32, b"G01": 33, b"G02": 34,
                b"G03": 35, b"G04": 36, b"G05": 37}
    for name in sorted(os.listdir(folder)):
        raw = os.fsencode(name)
        kind = kinds.get(name) or code_ids.get(codes.get(raw, b""), 0)
        with open(os.path.join(folder, name), "rb") as f:
            head = f.read(1500)
        with open(os.path.join(corpus, f"seed-{n:03d}"), "wb") as out:
            out.write(bytes([0, kind]) + head)
        n += 1
    if os.path.exists(idx):
        with open(idx, "rb") as f:
            idx_bytes = f.read(600)
        with open(os.path.join(folder, "point.csv"), "rb") as f:
            point = f.read(400)
        with open(os.path.join(corpus, f"seed-{n:03d}"), "wb") as out:
            out.write(bytes([3]) + idx_bytes + b"\xff\xff" + point + b"\xff\xff" + b"h\n1,2,3\n")
        n += 1
PY

cd "$build"
exec "$build/velkora_road/fuzz/velkora-fuzz-read" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$build/fuzz-artifacts/" "$corpus"
