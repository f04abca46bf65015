#!/usr/bin/env bash
# Demonstration of UNKAVRO: test and extract archives with shrunk, reduced and
# imploded members (written by the test suite's fixture writer), and compare the
# extracted files with what an independent reader extracts where one exists.
# Usage: scripts/demo-unkavro.sh <build directory> [work directory]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=${2:-$(mktemp -d)}
unkavro="$build/unkavro/unkavro"
fixtures="$build/tests/zipfix/zipfix_tool"
[ -x "$unkavro" ] && [ -x "$fixtures" ] || { echo "unkavro or the fixture writer not built in $build"; exit 0; }

demo="$work/unkavro"
rm -rf "$demo" && mkdir -p "$demo"
export DOS_DRIVE_C="$demo"
cd "$demo"
"$fixtures" fixtures . > /dev/null

for zip in SHRUNK.ZIP REDUCED.ZIP IMPLODED.ZIP; do
  echo "== UNKAVRO: list and test $zip (first members)"
  "$unkavro" -v "$zip" | tr -d '\r' | sed -n '5,10p'
  "$unkavro" -t "$zip" | tr -d '\r' | tail -n 4
  name=${zip%.ZIP}
  mkdir -p "$name"
  "$unkavro" "$zip" "$name/" > /dev/null
  echo "   extracted $(ls "$name" | wc -l) members into $name/"
  if [ "$zip" != REDUCED.ZIP ] && command -v unzip > /dev/null; then
    mkdir -p "peer-$name"
    unzip -q -o "$zip" -d "peer-$name"
    if diff -r "$name" "peer-$name" > /dev/null; then
      echo "   identical to what unzip extracts"
    else
      echo "   DIFFERS from what unzip extracts"; exit 1
    fi
  fi
done
