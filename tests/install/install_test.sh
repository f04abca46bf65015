#!/usr/bin/env bash
# cmake --install into a temporary prefix: the programs, their manual pages and the
# documents land there and nothing else, and each installed program runs.
# Usage: install_test.sh SOURCE BUILD CMAKE PACKAGE NAME=BUILT_PROGRAM...
set -euo pipefail
source=$1 build=$2 cmake=$3 package=$4
shift 4
programs=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/installed_tree.sh"

"$cmake" --install "$build" --prefix "$work/prefix" > "$work/install.log" || { cat "$work/install.log"; fail "install"; }
check_tree "$work/prefix" "" "lib/python${PYTHON_VERSION:-}/dist-packages"
