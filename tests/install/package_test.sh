#!/usr/bin/env bash
# cpack -G DEB: one package with the project's name and version, a maintainer, a
# short and a long description and computed dependencies; unpacked, it holds the
# programs, the compressed manual pages and the documents where Debian keeps them,
# matching its md5sums, all owned by root.
# Usage: package_test.sh SOURCE BUILD CPACK PACKAGE VERSION NAME=BUILT_PROGRAM...
set -euo pipefail
source=$1 build=$2 cpack=$3 package=$4 version=$5
shift 5
programs=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/installed_tree.sh"

(cd "$build" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") > "$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ "$(field Depends)" == *libc6* ]] || fail "Depends not computed from the binaries: $(field Depends)"
[ "$(field Description | wc -l)" -ge 3 ] || fail "Description needs a summary and a long part"

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
(cd "$work/root" && md5sum --quiet -c "$work/control/md5sums") || fail "md5sums do not match the files"
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
[ "$owners" = "root/root" ] || fail "files not owned by root: $owners"
check_tree "$work/root/usr" ".gz" "lib/python3/dist-packages"
dpkg-deb -I "$deb"
