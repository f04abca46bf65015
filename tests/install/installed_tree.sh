# Checks of an installed tree, shared by the install and the package tests.
# check_tree ROOT PAGE_SUFFIX: ROOT holds bin/ and share/ (a prefix, or usr/ of an
# unpacked package); PAGE_SUFFIX is "" for plain pages or ".gz" for compressed ones.
# Needs: source (the source tree), package (its name), programs (an array of
# NAME=PATH, the path of the program in the build tree), work (a scratch directory).
# When the Python module is built, PYTHON (its interpreter) and PYTHON_MODULE (the
# built module) are set, and check_tree's third argument is the module's directory
# below ROOT.

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs a program with no arguments in an empty scratch directory: what it prints,
# then its exit status.
banner_of() {
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  (cd "$dir" && env -i PATH="$PATH" HOME="$dir" DOS_DRIVE_C="$dir" TZ=UTC LANG=C \
      ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$1" < /dev/null; echo "exit $?")
}

check_tree() {
  local root=$1 suffix=$2 python_dir=${3:-} expected=() entry program doc
  for entry in "${programs[@]}"; do
    program=${entry%%=*}
    expected+=("bin/$program" "share/man/man1/$program.1$suffix")
  done
  expected+=("share/doc/$package/README.md")
  for doc in "$source"/docs/*.md; do expected+=("share/doc/$package/$(basename "$doc")"); done
  # The reading library: its header and the static libraries a program links.
  if [ -f "$source/reader/dosarchivers.h" ]; then
    local libdir lib
    libdir=$(cd "$root" && find . -name libdosarchivers.a -printf '%h\n' | sed 's|^\./||')
    [ -n "$libdir" ] || fail "libdosarchivers.a is not installed"
    expected+=("include/dosarchivers/reader/dosarchivers.h")
    for lib in dosarchivers unkavro_methods morva_engine dos_names archivers_checksums; do
      expected+=("$libdir/lib$lib.a")
    done
  fi
  [ -z "${PYTHON_MODULE:-}" ] || expected+=("$python_dir/$(basename "$PYTHON_MODULE")")

  # Exactly these files: no tests, fuzz targets, benchmarks or fixture tools.
  diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f -printf '%P\n' | sort) \
    || fail "installed files differ from the programs, pages and documents (< expected, > found)"

  for entry in "${programs[@]}"; do
    program=${entry%%=*}
    [ -x "$root/bin/$program" ] || fail "$program is not executable"
    local page="$root/share/man/man1/$program.1$suffix"
    if [ -n "$suffix" ]; then
      gzip -t "$page" || fail "$page is no gzip file"
      cmp <(gzip -dc "$page") "$source/docs/man/$program.1" || fail "$page differs from its source"
    else
      cmp "$page" "$source/docs/man/$program.1" || fail "$page differs from its source"
    fi
    local installed built
    installed=$(banner_of "$root/bin/$program")
    built=$(banner_of "${entry#*=}")
    [ "$installed" = "$built" ] || fail "installed $program runs differently from the built one"
    local name
    name=$(echo "$program" | tr a-z A-Z)
    grep -q "$name" <<< "$installed" || fail "installed $program shows no banner: $installed"
    echo "$program: $(head -c 200 <<< "$installed" | tr -d '\r' | grep -m1 "$name")"
  done

  if [ -n "${PYTHON_MODULE:-}" ]; then
    # The installed module is the one imported from there, and it reads an archive.
    cmp "$root/$python_dir/$(basename "$PYTHON_MODULE")" "$PYTHON_MODULE" || fail "installed module differs from the built one"
    PYTHONPATH="$root/$python_dir" "$PYTHON" -c '
import sys, dosarchivers
assert dosarchivers.__file__.startswith(sys.argv[1]), dosarchivers.__file__
try:
    dosarchivers.open(b"no archive")
except dosarchivers.Error:
    pass
' "$root/$python_dir" || fail "the installed Python module does not import from $python_dir"
    echo "python module: $python_dir"
  fi
}
