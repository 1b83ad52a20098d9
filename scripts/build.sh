#!/usr/bin/env bash
# Configures and builds with Ninja into the folder scripts/build_dir.sh names (build/ for a
# Release build). A folder configured for another build type or sanitizer setting is
# configured again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/build_dir.sh"
"$root/scripts/deps.sh"
dir="$(quarnish_build_dir "$root")"
sanitize=OFF
[ "$quarnish_sanitize" = "1" ] && sanitize=ON
cached() { sed -n "s/^$1:[A-Z]*=//p" "$dir/CMakeCache.txt" 2>/dev/null; }
if [ ! -f "$dir/build.ninja" ] || [ "$(cached CMAKE_BUILD_TYPE)" != "$quarnish_build_type" ] ||
   [ "$(cached QUARNISH_SANITIZE)" != "$sanitize" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$quarnish_build_type" -DQUARNISH_SANITIZE="$sanitize" >&2
fi
cmake --build "$dir" -j "${QUARNISH_JOBS:-$(nproc)}" "$@" >&2
