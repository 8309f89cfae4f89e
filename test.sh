#!/usr/bin/env bash
# Set up, build and run every test: first the normal build, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the threaded labels under ThreadSanitizer
# (scripts/tsan.sh). Every build fails on any warning or note of the compiler
# (-DKORVALUND_QUIET_BUILD=ON). Exits non-zero on any failure or reported race; at the end it lists the
# time each build and each test run took, and the three tests of each run that took longest. CI (.ci/run)
# adds the clang compile and the test files' includes check.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
source scripts/step_times.sh
export KORVALUND_STEP_TIMES
KORVALUND_STEP_TIMES=$(mktemp)
trap 'rm -f "$KORVALUND_STEP_TIMES"' EXIT
started=$SECONDS

jobs=$(nproc)
run_suite() {
  local name=$1 dir=$2
  shift 2
  step_begin
  cmake -S . -B "$dir" -G Ninja -DKORVALUND_QUIET_BUILD=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  step_end "$name: build"
  ctest --test-dir "$dir" -j "$jobs" --timeout 600 --output-on-failure
  step_tests "$dir"
  step_end "$name: tests"
}

echo "== build and test (RelWithDebInfo)"
# No debug information: nothing in this run reads it (a failing test prints its own message), and it
# costs a sixteenth of the compile time. A debugging session configures a build of its own.
run_suite "RelWithDebInfo" build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
echo "== build and test (AddressSanitizer + UndefinedBehaviorSanitizer)"
# -Og: a quarter less compile time for the library than -O1, an eighth more run time for the whole-game
# tests. handle_sigill: a trapping undefined-behaviour check (see cmake/korvalund.cmake) is reported with
# its stack. intercept_tls_get_addr=0: this runtime's record of the dynamic thread-local blocks of the
# libraries a process loads (FFmpeg's decoders) can hold a stale range after their threads end, and the leak
# check then crashes reading it at the process's end ("Tracer caught signal 11"), one movie test suite in
# sixty; without the record the leak check scans no such block, which can only report more, never less.
ASAN_OPTIONS=detect_leaks=1:handle_sigill=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite "AddressSanitizer" build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-Og -DKORVALUND_SANITIZE=ON
echo "== build and test the threaded labels (ThreadSanitizer)"
bash scripts/tsan.sh
echo "== times on $jobs cores"
cat "$KORVALUND_STEP_TIMES"
printf '%-40s %5d s\n' "all of ./test.sh" $((SECONDS - started))
