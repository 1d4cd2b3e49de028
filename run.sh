#!/usr/bin/env bash
# Installs what is missing, builds TaveloPDF optimised (in build-release/) and starts its window:
#   ./run.sh [FILE.pdf]
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# What users run is the optimised build; the test build in build/ stays a debug one.
tools/build.sh build-release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >&2
exec build-release/bin/TaveloPDF "$@"
