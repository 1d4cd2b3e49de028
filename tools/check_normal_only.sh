#!/usr/bin/env bash
# Checks that every line of tests/normal_only.txt ("PREFIX FILTER") names a test of that prefix's
# program, so that a renamed suite cannot quietly run in the sanitizer run again.
# Usage: tools/check_normal_only.sh SOURCE_DIR TEST_PROGRAM_DIR
set -uo pipefail
src="$1" programs="$2"
status=0
while read -r prefix pattern; do
  [[ -z "$prefix" || "$prefix" == \#* ]] && continue
  found=0
  # A prefix's programs: its folder's, and those of folders filed under it (pdf_objects is pdf's).
  for program in "$programs/${prefix}_tests" "$programs/${prefix}"_*_tests; do
    [[ -x "$program" ]] || continue
    # The list is read whole first: grep -q would stop reading at its first match, and under
    # pipefail the program's broken pipe would then fail the test.
    listed=$("$program" --gtest_list_tests --gtest_filter="$pattern") || continue
    if grep -q '^  ' <<< "$listed"; then
      found=1
      break
    fi
  done
  if (( !found )); then
    echo "tests/normal_only.txt: '$prefix $pattern' names no test" >&2
    status=1
  fi
done < "$src/tests/normal_only.txt"
exit $status
