#!/usr/bin/env bash
# Configures and builds one build folder: tools/build.sh FOLDER [cmake options...]
# A debug build (-O1) unless the options name CMAKE_BUILD_TYPE; TAVELO_JOBS caps the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
folder="$1"; shift
jobs=${TAVELO_JOBS:-$(nproc)}
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
type=(-DCMAKE_BUILD_TYPE=Debug)
for option in "$@"; do
  if [[ "$option" == -DCMAKE_BUILD_TYPE=* ]]; then type=(); fi
done
if [[ ! -f "$folder/CMakeCache.txt" ]]; then
  cmake -S . -B "$folder" "${generator[@]}" "${type[@]}" "$@"
elif [[ $# -gt 0 ]]; then
  # An existing folder still takes the options it is asked for (a sanitizer folder made before the
  # window was left out of it).
  cmake -S . -B "$folder" "$@" >/dev/null
fi
cmake --build "$folder" -j "$jobs"
