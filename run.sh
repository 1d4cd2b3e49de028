#!/usr/bin/env bash
# Installs what is missing, builds TaveloPDF and starts it: ./run.sh [FILE.pdf]
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
tools/build.sh build

if [[ -x build/bin/TaveloPDF ]]; then
  exec build/bin/TaveloPDF "$@"
fi
echo "The TaveloPDF window is not built yet."
if [[ $# -gt 0 ]]; then
  if build/bin/tvtool 2>&1 | grep -q '^  info'; then
    exec build/bin/tvtool info "$1"
  fi
  echo "Opening PDF files is not built yet either; nothing was done with $1."
  exit 1
fi
