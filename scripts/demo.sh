#!/usr/bin/env bash
# The demonstration: a round trip through the programs on a few sample files.
# Usage: scripts/demo.sh <build directory>
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export DOS_DRIVE_C="$work"

exe="$build/dos/demo/dos_demo"
if [ -x "$exe" ]; then
  echo "== The DOS services layer"
  (cd "$work" && mkdir -p layer && cd layer && echo hello > "A long file name.text" && echo x > short.txt && "$exe")
  echo
fi

for part in "$root"/scripts/demo-*.sh; do
  [ -e "$part" ] || continue
  bash "$part" "$build" "$work"
  echo
done
echo "Demonstration finished."
