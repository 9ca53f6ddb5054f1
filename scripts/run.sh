#!/usr/bin/env bash
# Sets up, builds and opens the viewer: scripts/run.sh [FOLDER] [VIEWER OPTIONS...]
# Without FOLDER the sample map samples/town-1.10 is opened.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELKORA_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
VELKORA_BUILD_DIR="$build" "$root/scripts/build.sh" >/dev/null

folder="${1:-$root/samples/town-1.10}"
if [ $# -gt 0 ]; then shift; fi
if [ ! -d "$folder" ]; then
  echo "run: no such folder: $folder" >&2
  exit 1
fi
viewer="$build/viewer/VelkoraViewer"
if [ ! -x "$viewer" ]; then
  echo "run: the build did not produce $viewer" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (DISPLAY and WAYLAND_DISPLAY are unset); start it from a desktop session" >&2
  exit 1
fi
exec "$viewer" "$@" "$folder"
