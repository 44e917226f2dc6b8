#!/usr/bin/env bash
# Builds everything and runs every test. With TARNWICK_SANITIZE=1 the suite
# also runs once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# built into a folder of its own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TARNWICK_BUILD_DIR:-$root/build}"
jobs="${TARNWICK_JOBS:-$(nproc)}"
bash "$root/tools/build.sh"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
if [ "${TARNWICK_SANITIZE:-0}" = 1 ]; then
  TARNWICK_BUILD_DIR="$build-sanitize" bash "$root/tools/build.sh" -DTARNWICK_SANITIZE=ON -DTARNWICK_BENCH=OFF
  ctest --test-dir "$build-sanitize" --output-on-failure -j"$jobs"
fi
