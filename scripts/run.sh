#!/usr/bin/env bash
# Sets up, builds and opens the viewer: scripts/run.sh [--format 1.00|1.10|names] [FOLDER]
# Without FOLDER the sample map samples/town-1.10 is opened.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELKORA_BUILD_DIR:-$root/build}"

# Viewer options pass through; without a FOLDER among them the sample map is opened.
args=("$@")
have_folder=0
help=0
skip=0
for a in "${args[@]}"; do
  if [ $skip -eq 1 ]; then skip=0; continue; fi
  case "$a" in
    --format) skip=1 ;;
    -h|--help) help=1 ;;
    -*) ;;
    *) have_folder=1
       if [ ! -d "$a" ]; then echo "run: no such folder: $a" >&2; exit 1; fi ;;
  esac
done
if [ $have_folder -eq 0 ]; then
  args+=("$root/samples/town-1.10")
fi
"$root/scripts/setup.sh"
VELKORA_BUILD_DIR="$build" "$root/scripts/build.sh" >/dev/null

viewer="$build/viewer/VelkoraViewer"
if [ ! -x "$viewer" ]; then
  echo "run: the build did not produce $viewer" >&2
  exit 1
fi
if [ $help -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (DISPLAY and WAYLAND_DISPLAY are unset); start it from a desktop session" >&2
  exit 1
fi
exec "$viewer" "${args[@]}"
