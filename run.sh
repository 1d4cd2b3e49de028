#!/usr/bin/env bash
# Installs what is missing, builds TaveloPDF optimised (in build-release/) and starts it:
#   ./run.sh [FILE.pdf [--password PW]]
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# What users run is the optimised build; the test build in build/ stays a debug one.
tools/build.sh build-release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >&2

if [[ -x build-release/bin/TaveloPDF ]]; then
  exec build-release/bin/TaveloPDF "$@"
fi
tvtool=build-release/bin/tvtool
if [[ $# -gt 0 ]]; then
  # Until the window exists, a file named on the command line gets the engine's facts about it.
  if "$tvtool" help info >/dev/null 2>&1; then
    exec "$tvtool" info "$@"
  fi
  echo "Opening PDF files is not built yet; nothing was done with $1." >&2
  exit 1
fi
echo "The TaveloPDF window is not built yet; $tvtool --help lists what the engine does from the command line."
