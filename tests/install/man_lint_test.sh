#!/usr/bin/env bash
# Every manual page renders without a single groff warning, fits an 80-column
# terminal, and names the package version in its title line.
# Usage: man_lint_test.sh "PACKAGE VERSION" PAGE...
set -euo pipefail
release=$1
shift
status=0
for page in "$@"; do
  if ! grep -q "^\.TH .*\"$release\"" "$page"; then
    echo "$page: the .TH line does not name \"$release\""; status=1
  fi
  warnings=$(groff -man -ww -z "$page" 2>&1) || true
  if [ -n "$warnings" ]; then
    echo "$page:"; echo "$warnings"; status=1
  fi
  wide=$(groff -man -Tascii -P-cbou -rLL=78n "$page" 2>/dev/null | awk 'length > 80')
  if [ -n "$wide" ]; then
    echo "$page: lines wider than 80 columns:"; echo "$wide"; status=1
  fi
done
exit $status
