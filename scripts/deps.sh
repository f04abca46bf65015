#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# As root it runs apt-get itself; otherwise it prints the command to run.
# Sourced or run; the only place the project's packages are listed.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ make
  # the ThreadSanitizer build of the threaded tests
  libtsan2
  # the libFuzzer build of the fuzz targets
  clang libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev attr libdeflate-tools
  # the Python module and its tests
  pybind11-dev python3-dev python3-pytest
  # manual page checks and the Debian package (dpkg-shlibdeps)
  groff-base dpkg-dev
  # independent tools for the same formats, run as black boxes by tests and benchmarks
  unzip zip 7zip unar arc nomarch gzip pigz
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y "${missing[@]}"
else
  echo "These Debian packages are missing: ${missing[*]}"
  echo "Install them with:"
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
  exit 1
fi
