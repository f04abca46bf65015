#!/usr/bin/env bash
# Runs the whole test suite in three builds: a Release build, a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and a libFuzzer build of the
# fuzz targets with clang, each run briefly; then the threaded tests (label
# "threaded") in a ThreadSanitizer build of only what they run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900)
}

run_suite build -DCMAKE_BUILD_TYPE=Release
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARCHIVERS_SANITIZE=ON
# ThreadSanitizer: the threaded tests and the programs they run, nothing else.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARCHIVERS_TSAN=ON -DARCHIVERS_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target morva_thread_tests morva_ended_run_tests engine_thread_tests common_thread_tests
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:exitcode=66 \
  ctest --output-on-failure -j "$jobs" --timeout 900 -L threaded)
# The libFuzzer build of every fuzz target, so the documented fuzz set-up cannot
# break unseen; each target then runs briefly on its own engine.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARCHIVERS_FUZZ=ON -DARCHIVERS_TESTS=OFF
cmake --build build-fuzz -j "$jobs"
fuzzers=0
while IFS= read -r target; do
  "$target" -runs=2000 -seed=1 > /dev/null 2>&1 || { echo "fuzz target failed: $target"; exit 1; }
  fuzzers=$((fuzzers + 1))
done < <(find build-fuzz/fuzz -type f -perm -u+x -name '*fuzz*' | sort)
echo "libFuzzer build: $fuzzers fuzz targets built and run."
echo "All tests passed (Release, sanitizer and ThreadSanitizer builds)."
