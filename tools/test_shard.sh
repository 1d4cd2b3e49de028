#!/usr/bin/env bash
# Runs one shard of a test program: its suites dealt in turn over TOTAL shards, whole, so that a
# suite's shared fixture is made once. SKIP is a GoogleTest filter of tests left out (may be empty).
#   tools/test_shard.sh PROGRAM INDEX TOTAL [SKIP]
set -euo pipefail
program=$1 index=$2 total=$3 skip=${4:-}
# Suite lines of --gtest_list_tests end in "." and are not indented; a parameter note may follow.
mapfile -t suites < <("$program" --gtest_list_tests ${skip:+"--gtest_filter=-$skip"} |
                      sed -n 's/^\([^ ][^ ]*\)\.\( .*\)\{0,1\}$/\1/p')
mine=()
for i in "${!suites[@]}"; do
  if (( i % total == index )); then mine+=("${suites[$i]}.*"); fi
done
if (( ${#mine[@]} == 0 )); then
  echo "no suites in shard $index of $total"
  exit 0
fi
filter=$(IFS=:; echo "${mine[*]}")
exec "$program" "--gtest_filter=$filter${skip:+-$skip}"
