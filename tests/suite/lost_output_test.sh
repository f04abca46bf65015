#!/usr/bin/env bash
# A listing or message that cannot be written (standard output on a full disk)
# makes the run fail: each program lists an archive once to /dev/null (exit 0)
# and once to /dev/full (its disk-full status).
# Usage: lost_output_test.sh <morva> <unkavro> <brenk>
set -u
morva=$1 unkavro=$2 brenk=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export DOS_DRIVE_C="$work"
seq 1 2000 > NUMBERS.TXT
"$morva" a SAMPLE NUMBERS.TXT > /dev/null || { echo "morva a failed"; exit 1; }
"$brenk" a SAMPLE NUMBERS.TXT > /dev/null || { echo "brenk a failed"; exit 1; }
command -v zip > /dev/null || { echo "zip is missing: install the packages of scripts/deps.sh"; exit 1; }
zip -q -0 SAMPLE.ZIP NUMBERS.TXT || { echo "zip failed"; exit 1; }

failures=0
check() {  # name, expected status with output lost, command...
  local name=$1 lost=$2; shift 2
  "$@" > /dev/null; local kept=$?
  "$@" > /dev/full; local full=$?
  if [ "$kept" -ne 0 ] || [ "$full" -ne "$lost" ]; then
    echo "FAIL $name: exit $kept to /dev/null (want 0), $full to /dev/full (want $lost)"
    failures=$((failures + 1))
  else
    echo "ok   $name: exit 0, and $full when the output is lost"
  fi
}
check "morva l" 24 "$morva" l SAMPLE
check "morva t" 24 "$morva" t SAMPLE
check "unkavro -v" 50 "$unkavro" -v SAMPLE
check "brenk v" 1 "$brenk" v SAMPLE
echo "$(( 4 - failures )) passed, $failures failed"
[ "$failures" -eq 0 ]
