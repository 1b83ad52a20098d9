#!/usr/bin/env bash
# Configures and builds into build/ (or $QUARNISH_BUILD_DIR) with Ninja.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
dir="${QUARNISH_BUILD_DIR:-$root/build}"
type="${QUARNISH_BUILD_TYPE:-Release}"
extra=()
[ "${QUARNISH_SANITIZE:-0}" = "1" ] && extra+=(-DQUARNISH_SANITIZE=ON)
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${extra[@]}" >&2
fi
cmake --build "$dir" -j "${QUARNISH_JOBS:-$(nproc)}" "$@" >&2
