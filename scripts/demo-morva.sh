#!/usr/bin/env bash
# Demonstration of MORVA: create an archive from sample files, list, test and
# extract it into another directory, and show that the round trip is exact.
# Usage: scripts/demo-morva.sh <build directory> [work directory]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=${2:-$(mktemp -d)}
morva="$build/morva/morva"
[ -x "$morva" ] || { echo "morva not built in $build"; exit 0; }

demo="$work/morva"
rm -rf "$demo" && mkdir -p "$demo/SAMPLES" "$demo/OUT"
export DOS_DRIVE_C="$demo"
cd "$demo/SAMPLES"
seq 1 5000 > NUMBERS.TXT
for i in $(seq 1 200); do echo "line $i of a small text that repeats itself"; done > REPEAT.TXT
head -c 20000 /dev/urandom > RANDOM.BIN
: > EMPTY.DAT

echo "== MORVA: create an archive (progress figures are overwritten with backspaces)"
"$morva" a ..\\DEMO '*.*' | tr -d '\r' | perl -pe '1 while s/[^\x08]\x08//'
cd "$demo"
echo "== list"
"$morva" l demo | tr -d '\r'
echo "== test"
"$morva" t demo | tr -d '\r'
echo "== extract into OUT"
"$morva" e demo -dOUT | tr -d '\r'
echo "== round trip"
for f in SAMPLES/*; do
  cmp "$f" "OUT/$(basename "$f")" && echo "$(basename "$f"): identical"
done
