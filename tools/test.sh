#!/usr/bin/env bash
# Builds and runs every check, each stage timed (wall and CPU), the slowest
# last:
#   set-up          tools/setup.sh installs what tools/deps.txt lists
#   format, layers  tools/format.sh --check, tools/check_layers.sh
#   GCC             build/ (RelWithDebInfo): every test program and what the
#                   tests run (target tests_all), then the whole suite
#   ASan+UBSan      build-sanitize/ (clang): the whole suite under
#                   AddressSanitizer and UndefinedBehaviorSanitizer, each test
#                   program run once; every library is also instrumented for
#                   libFuzzer, so the same tree builds the fuzz targets
#   fuzz            each target fuzzed TARNWICK_FUZZ_SECONDS (20), side by side
#   TSan            build-tsan/: only the programs of the hand-over tests
# Benchmarks and the programs no test runs are not built here.
# TARNWICK_SANITIZE=0 skips the sanitizer trees; TARNWICK_CLANG=0 (or no
# clang) builds the sanitizer tree with GCC and skips the fuzzing;
# TARNWICK_JOBS limits parallel
# build, test and fuzz jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TARNWICK_BUILD_DIR:-$root/build}"
jobs="${TARNWICK_JOBS:-$(nproc)}"
export TARNWICK_JOBS="$jobs"

# CPU time of this shell and its finished children, in clock ticks.
ticks() {
  local stat
  stat=$(<"/proc/$$/stat")
  set -- ${stat##*) }
  echo $((${12} + ${13} + ${14} + ${15}))
}
hz=$(getconf CLK_TCK)
duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
summary=()
report() {
  echo "== stage                               wall     cpu"
  printf '%s\n' "${summary[@]}"
}
# stage NAME COMMAND...: runs one stage and prints its times.
stage() {
  local name="$1" start=$SECONDS before status=0
  shift
  before=$(ticks)
  echo "== $name"
  "$@" || status=$?
  local line
  line=$(printf '== %-34s %8s %8s' "$name" "$(duration $((SECONDS - start)))" \
    "$(duration $((($(ticks) - before) / hz)))")
  summary+=("$line")
  echo "$line"
  if [ "$status" -ne 0 ]; then
    echo "== $name FAILED"
    report
    exit "$status"
  fi
}

# Every tree here builds the test programs' own sources without
# optimisation: a fifth to a third less compile time and no slower to run, as
# the work is in the libraries, which keep the build type's -O2. The GCC and
# sanitizer trees register each test program as one test: starting a program
# costs more than most of its cases, and a failure still names its cases.
configure() {  # configure DIR CMAKE-OPTIONS...
  local dir="$1"
  shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_TEST_PCH=ON \
    -DTARNWICK_TEST_OPTIMIZE=-O0 "$@" >/dev/null
}
# On CI (CI=true) the release tree is built without debugging information:
# GCC makes the same code from the same sources, and compiles it about a
# quarter faster. A developer's build/ keeps its debugging information.
release=()
[ "${CI:-}" != true ] || release=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG")
build_gcc() {
  configure "$build" -DTARNWICK_TEST_PER_PROGRAM=ON ${release[@]+"${release[@]}"}
  cmake --build "$build" -j"$jobs" --target tests_all
}
clang="${TARNWICK_CLANG:-1}"
# One tree serves the sanitizer pass and the fuzz targets: every library is
# built once, under ASan and UBSan and with libFuzzer's coverage.
sanitize="$build-sanitize"
build_sanitize() {
  if [ "$clang" = 1 ]; then
    CC=clang CXX=clang++ configure "$sanitize" -DTARNWICK_FUZZ=ON -DTARNWICK_BENCH=OFF -DTARNWICK_TEST_PER_PROGRAM=ON
    cmake --build "$sanitize" -j"$jobs" --target tests_all fuzz_all
  else
    configure "$sanitize" -DTARNWICK_SANITIZE=ON -DTARNWICK_BENCH=OFF -DTARNWICK_TEST_PER_PROGRAM=ON
    cmake --build "$sanitize" -j"$jobs" --target tests_all
  fi
}
test_sanitize() {
  # Under GCC the LeakSanitizer suppressions (tools/lsan.supp) name frames
  # that only the slow unwinder finds, which costs more than the tests on
  # every allocation; clang's frame-pointer unwinder is enough there.
  local asan=""
  [ "$clang" = 1 ] || asan="fast_unwind_on_malloc=0"
  ASAN_OPTIONS="$asan" LSAN_OPTIONS="suppressions=$root/tools/lsan.supp" \
    UBSAN_OPTIONS="print_stacktrace=1" ctest --test-dir "$sanitize" --output-on-failure --timeout 900 -j"$jobs"
}
tsan_targets=(tw_test_params tw_test_installer tw_test_storm tw_test_installer_ui)
build_tsan() {
  configure "$build-tsan" -DTARNWICK_TSAN=ON -DTARNWICK_BENCH=OFF
  cmake --build "$build-tsan" -j"$jobs" --target "${tsan_targets[@]}"
}
test_tsan() {
  TSAN_OPTIONS="halt_on_error=1" ctest --test-dir "$build-tsan" --output-on-failure --timeout 600 -j"$jobs" \
    -R '^(RigThreads|GestureLoop|InstallTest\.Task|StormWorker|InstallerWindowTest\.InstallFlow|HeaderBarTest)'
}

stage "set-up" bash "$root/tools/setup.sh"
command -v clang++ >/dev/null || clang=0
# The tree stays formatted (tools/format.sh rewrites what this lists), and no
# source includes a header from a layer above its own.
stage "format and layers" bash -c "bash '$root/tools/format.sh' --check && bash '$root/tools/check_layers.sh'"
stage "GCC build" build_gcc
stage "GCC tests" ctest --test-dir "$build" --output-on-failure --timeout 600 -j"$jobs"
if [ "${TARNWICK_SANITIZE:-1}" = 1 ]; then
  stage "ASan+UBSan build" build_sanitize
  stage "ASan+UBSan tests" test_sanitize
  if [ "$clang" = 1 ]; then
    stage "fuzz ${TARNWICK_FUZZ_SECONDS:-20} s a target" env TARNWICK_FUZZ_DIR="$sanitize" \
      bash "$root/tools/fuzz.sh" "${TARNWICK_FUZZ_SECONDS:-20}"
  fi
  # The hand-overs between the main and the audio thread, the installer's
  # worker and the storm's renderer.
  stage "TSan build" build_tsan
  stage "TSan tests" test_tsan
fi
report
