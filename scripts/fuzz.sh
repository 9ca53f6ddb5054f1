#!/usr/bin/env bash
# Fuzzes with libFuzzer: scripts/fuzz.sh SECONDS [read|render ...] (default: both, SECONDS each)
#   read:   table reading and folder listing;
#   render: a small folder through reading, the element build and one headless render.
# Builds the targets with clang into build-fuzz/ and runs each on a corpus made from the
# sample maps; crashes are written to build-fuzz/fuzz-artifacts/ and fail the script.
set -euo pipefail
seconds="${1:-}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh SECONDS [read|render ...]" >&2
  exit 2
fi
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(read render)
for t in "${targets[@]}"; do
  case "$t" in read|render) ;; *) echo "fuzz: no target named '$t' (read, render)" >&2; exit 2 ;; esac
done
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELKORA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
cc="$(command -v clang || true)"
cxx="$(command -v clang++ || true)"
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "fuzz: clang and clang++ are needed (apt-get install clang)" >&2
  exit 1
fi

args=(-G Ninja -S "$root" -B "$build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx"
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORA_FUZZ=ON -DBUILD_TESTING=OFF)
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# A tree configured for fuzzing already (the sanitizer suite's clang tree) is used as it is.
if ! grep -qs '^VELKORA_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake "${args[@]}" >/dev/null
fi
cmake --build "$build" --parallel "${VELKORA_JOBS:-$(nproc)}" --target "${targets[@]/#/velkora-fuzz-}"

# Seed corpus: the start of every sample table as a table input of its kind, and small
# folders made of the sample's idx.csv and point.csv.
corpus="$build/fuzz-corpus"
rm -rf "$corpus"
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

# Seeds of the render target: the head of every table of the 1.00 sample, written under
# its English name in the order the target assigns names, point.csv first.
render_corpus="$build/fuzz-corpus-render"
rm -rf "$render_corpus"
mkdir -p "$render_corpus"
python3 - "$root/samples/town-1.00" "$render_corpus" <<'PY'
import os, sys
folder, corpus = sys.argv[1], sys.argv[2]
names = ["line.csv", "area.csv", "vector.csv", "pole.csv", "box.csv", "dtlane.csv", "node.csv",
         "lane.csv", "roadedge.csv", "gutter.csv", "curb.csv", "intersection.csv", "whiteline.csv",
         "stopline.csv", "zebrazone.csv", "crosswalk.csv", "roadmark.csv", "guardrail.csv",
         "sidewalk.csv", "driveon_portion.csv", "poledata.csv", "utilitypole.csv", "roadsign.csv",
         "signaldata.csv", "streetlight.csv", "curvemirror.csv", "wall.csv", "fence.csv",
         "railroad_crossing.csv"]
japanese = {"道路縁.csv": "roadedge.csv", "側溝.csv": "gutter.csv", "縁石.csv": "curb.csv",
            "交差点.csv": "intersection.csv", "白線.csv": "whiteline.csv", "停止線.csv": "stopline.csv",
            "ゼブラゾーン.csv": "zebrazone.csv", "横断歩道.csv": "crosswalk.csv",
            "路面マーク.csv": "roadmark.csv", "ガードレール.csv": "guardrail.csv", "歩道.csv": "sidewalk.csv",
            "ポール.csv": "poledata.csv", "電柱.csv": "utilitypole.csv", "標識.csv": "roadsign.csv",
            "信号.csv": "signaldata.csv", "街灯.csv": "streetlight.csv"}
def head(name, lines):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as f:
        return b"\n".join(f.read().split(b"\n")[:lines]) + b"\n"
tables = {n: head(n, 60) for n in names[:8]}
for jp, en in japanese.items():
    tables[en] = head(jp, 12)
point = head("point.csv", 400)
n = 0
for first in range(0, len(names), 3):
    for flags in (2, 2 | 8, 4 | 16):
        parts = [point] + [tables.get(names[(first + k) % len(names)], b"") for k in range(8)]
        with open(os.path.join(corpus, f"seed-{n:03d}"), "wb") as out:
            out.write(bytes([flags, first]) + b"\xff\xff".join(parts))
        n += 1
PY

cd "$build"
status=0
for t in "${targets[@]}"; do
  case "$t" in
    read)
      exe="$build/velkora_road/fuzz/velkora-fuzz-read"; seeds="$corpus"; len=4096 ;;
    render)
      exe="$build/velkora_render/fuzz/velkora-fuzz-render"; seeds="$render_corpus"; len=65536 ;;
  esac
  echo "fuzz: $t for ${seconds} s" >&2
  # The sanitizers' leak check is off: a leak is not what this run looks for, and Qt keeps
  # its plugins' memory to the end.
  if ! ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" QT_QPA_PLATFORM=offscreen \
      "$exe" -max_total_time="$seconds" -max_len="$len" -timeout=20 -rss_limit_mb=4096 \
      -artifact_prefix="$build/fuzz-artifacts/$t-" "$seeds"; then
    echo "fuzz: $t found a failure (see $build/fuzz-artifacts/)" >&2
    status=1
  fi
done
exit "$status"
