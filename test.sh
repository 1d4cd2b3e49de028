#!/usr/bin/env bash
# Installs what is missing, builds TaveloPDF and runs every test: the normal build, then one clang
# build with AddressSanitizer and UndefinedBehaviorSanitizer (instrumented for libFuzzer too) that
# runs the fuzz targets briefly over their seed corpora and the tests again, less the slow window,
# agreement and hostile-file tests of tests/normal_only.txt, which the normal run has already run.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
# No include reaches up a layer outside the ones LAYERS.md lists.
python3 tools/check_layers.py

jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Clones in other folders share the cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

tools/build.sh build
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300

# One sanitizer build serves the fuzz targets and the test suite.
CC=clang CXX=clang++ tools/build.sh build-asan -DTAVELO_FUZZ=ON
tools/fuzz.sh build-asan "${TAVELO_FUZZ_SECONDS:-30}" "$jobs"

# Each pattern must still name a test of the normal run, else a renamed test would quietly run twice again.
names=$(ctest --test-dir build -N | sed -n 's/^ *Test *#[0-9]*: //p')
normal_only=()
while read -r pattern; do
  [[ -z "$pattern" || "$pattern" == \#* ]] && continue
  if ! grep -qE "$pattern" <<<"$names"; then
    echo "tests/normal_only.txt: '$pattern' names no test" >&2
    exit 1
  fi
  normal_only+=("$pattern")
done < tests/normal_only.txt
skip=$(IFS='|'; echo "${normal_only[*]}")
LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600 ${skip:+--exclude-regex "$skip"}
