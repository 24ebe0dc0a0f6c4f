#!/usr/bin/env bash
# Runs a Windows program of the cross-build under Wine, headless and quiet, in
# the build's own Wine prefix (never the user's ~/.wine). The prefix is made
# once by wineboot and kept; later runs reuse it. A missing Wine is an error.
#   cmake/wine-run.sh PROGRAM.exe [ARGS...]
# WINEPREFIX may be set by the caller; by default it is build/windows/wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$root/build/windows/wine}"
export WINEDEBUG=-all
# No Mono or Gecko download prompts on the first start; no display needed.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

if ! command -v wine >/dev/null; then
  echo "wine-run: wine is not installed (./run setup installs it)" >&2
  exit 127
fi

mkdir -p "$(dirname "$WINEPREFIX")"
if [ ! -e "$WINEPREFIX/.quelvo-booted" ]; then
  # Tests start in parallel: one of them makes the prefix, the others wait.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -e "$WINEPREFIX/.quelvo-booted" ]; then
    wine wineboot --init >/dev/null 2>&1
    wineserver --wait
    touch "$WINEPREFIX/.quelvo-booted"
  fi
  flock -u 9
  exec 9>&-
fi

# (With WINEDEBUG=-all Debian's wrapper also keeps quiet about the missing
# 32-bit half.)
exec wine "$@"
