# Sourced by the build scripts: the build folder for the chosen build type and sanitizer setting.
# Release without sanitizers builds into build/; every other combination into a folder of its own
# (build-debug, build-sanitize, build-debug-sanitize), unless QUARNISH_BUILD_DIR names one.
quarnish_build_type="${QUARNISH_BUILD_TYPE:-Release}"
quarnish_sanitize="${QUARNISH_SANITIZE:-0}"
quarnish_build_dir() {
  local root="$1" suffix=""
  if [ -n "${QUARNISH_BUILD_DIR:-}" ]; then
    echo "$QUARNISH_BUILD_DIR"
    return
  fi
  [ "$quarnish_build_type" != "Release" ] && suffix="-$(echo "$quarnish_build_type" | tr '[:upper:]' '[:lower:]')"
  [ "$quarnish_sanitize" = "1" ] && suffix="$suffix-sanitize"
  echo "$root/build$suffix"
}
