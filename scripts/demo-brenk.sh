#!/usr/bin/env bash
# Demonstration of BRENK: create an ARC archive from files of different kinds
# (each gets the smallest of its methods), list it, give it an archive comment,
# and show that an independent ARC reader extracts the same bytes.
# Usage: scripts/demo-brenk.sh <build directory> [work directory]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=${2:-$(mktemp -d)}
brenk="$build/brenk/brenk"
[ -x "$brenk" ] || { echo "brenk not built in $build"; exit 0; }

demo="$work/brenk"
rm -rf "$demo" && mkdir -p "$demo/files"
export DOS_DRIVE_C="$demo"
cd "$demo"

# Files of each kind: empty, incompressible, long runs, skewed bytes without
# repeats, and text (small and large).
: > files/EMPTY.DAT
head -c 3000 /dev/urandom > files/NOISE.BIN
perl -e '
  srand(7);
  sub put { open(my $f, ">", $_[0]) or die; binmode $f; print $f $_[1]; close $f }
  my $runs = "";
  $runs .= join("", map { chr(int(rand(256))) } 1..20) . chr(int(rand(256))) x 12 while length($runs) < 9000;
  put("files/RUNS.BIN", substr($runs, 0, 9000));
  my $skewed = "";
  for (1..9000) { my $b = 0; $b++ while $b < 255 && rand() < 0.97; $skewed .= chr($b) }
  put("files/SKEWED.BIN", $skewed);
  my @words = split / /, "the archive keeps each file in the smallest form it finds for it";
  my $text = "";
  $text .= $words[int(rand(@words))] . (rand() < 0.1 ? "\r\n" : " ") while length($text) < 40000;
  put("files/LARGE.TXT", substr($text, 0, 40000));
  put("files/SMALL.TXT", substr($text, 0, 9000));
'

# The console line steps back over the trial method's word; show what stays.
show_backspaces() {
  perl -ne 'my @s; my $p = 0; for my $c (split //) { if ($c eq "\b") { $p-- if $p } else { $s[$p++] = $c } } print @s'
}

echo "== BRENK: create DEMO.ARC"
"$brenk" a demo 'files\*.*' | tr -d '\r' | show_backspaces
echo
echo "== BRENK: list it"
"$brenk" v demo | tr -d '\r'
echo
echo "== BRENK: give it an archive comment"
printf 'Files of every kind\r' | "$brenk" x demo | tr -d '\r'
echo
"$brenk" v demo '*.TXT' | tr -d '\r' | sed -n '2p'

for peer in nomarch arc; do
  command -v "$peer" > /dev/null || continue
  rm -rf "out-$peer" && mkdir "out-$peer"
  if [ "$peer" = nomarch ]; then
    (cd "out-$peer" && nomarch ../DEMO.ARC > /dev/null)
  else
    (cd "out-$peer" && arc x ../DEMO.ARC > /dev/null)
  fi
  for f in files/*; do
    name=$(basename "$f")
    got=$(ls "out-$peer" | grep -ix "$name" || true)
    if [ -z "$got" ] || ! cmp -s "$f" "out-$peer/$got"; then
      echo "== $peer extracts $name DIFFERENTLY"; exit 1
    fi
  done
  echo "== $peer extracts every file of DEMO.ARC to the same bytes"
done
