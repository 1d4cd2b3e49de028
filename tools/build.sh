#!/usr/bin/env bash
# Configures and builds one build folder: tools/build.sh FOLDER [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
folder="$1"; shift
jobs=$(nproc)
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
if [[ ! -f "$folder/CMakeCache.txt" ]]; then
  cmake -S . -B "$folder" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug "$@"
fi
cmake --build "$folder" -j "$jobs"
