#!/usr/bin/env bash
# Builds everything and runs every test, then runs the suite once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the lock-free
# hand-over tests under ThreadSanitizer, each in a build folder of its own.
# When clang is installed, a clang job builds the libraries, the tests and the
# libFuzzer targets under ASan and UBSan and runs each fuzz target for
# TARNWICK_FUZZ_SECONDS (20). TARNWICK_SANITIZE=0 skips the two sanitizer
# passes, TARNWICK_CLANG=0 the clang job.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TARNWICK_BUILD_DIR:-$root/build}"
jobs="${TARNWICK_JOBS:-$(nproc)}"
bash "$root/tools/build.sh"
# The tree stays formatted (tools/format.sh rewrites what this lists).
bash "$root/tools/format.sh" --check
# No source includes a header from a layer above its own.
bash "$root/tools/check_layers.sh"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
if [ "${TARNWICK_SANITIZE:-1}" = 1 ]; then
  echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
  TARNWICK_BUILD_DIR="$build-sanitize" bash "$root/tools/build.sh" -DTARNWICK_SANITIZE=ON -DTARNWICK_BENCH=OFF
  ASAN_OPTIONS="fast_unwind_on_malloc=0" LSAN_OPTIONS="suppressions=$root/tools/lsan.supp" \
    ctest --test-dir "$build-sanitize" --output-on-failure -j"$jobs"
  echo "== ThreadSanitizer: the hand-overs between the main and the audio thread, the installer's worker and the storm's renderer"
  bash "$root/tools/setup.sh"
  cmake -S "$root" -B "$build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNWICK_TSAN=ON -DTARNWICK_BENCH=OFF >/dev/null
  cmake --build "$build-tsan" -j"$jobs" --target tw_test_params tw_test_installer tw_test_storm tw_test_installer_ui
  TSAN_OPTIONS="halt_on_error=1" \
    ctest --test-dir "$build-tsan" --output-on-failure -j"$jobs" \
    -R '^(RigThreads|GestureLoop|InstallTest\.Task|StormWorker|InstallerWindowTest\.InstallFlow|HeaderBarTest)'
fi
if [ "${TARNWICK_CLANG:-1}" = 1 ] && command -v clang++ >/dev/null; then
  echo "== clang: the tests and the fuzz targets build; each target fuzzed ${TARNWICK_FUZZ_SECONDS:-20} s"
  # Built, not run: the GCC sanitizer pass above runs the same tests.
  CC=clang CXX=clang++ cmake -S "$root" -B "$build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNWICK_FUZZ=ON -DTARNWICK_BENCH=OFF >/dev/null
  cmake --build "$build-fuzz" -j"$jobs"
  TARNWICK_FUZZ_DIR="$build-fuzz" bash "$root/tools/fuzz.sh" "${TARNWICK_FUZZ_SECONDS:-20}"
fi
