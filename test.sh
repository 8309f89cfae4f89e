#!/usr/bin/env bash
# Set up, build and run every test: first the normal build, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the threaded labels under ThreadSanitizer
# (scripts/tsan.sh). Exits non-zero on any failure or reported race.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --timeout 600 --output-on-failure
}

echo "== build and test (RelWithDebInfo)"
# No debug information: nothing in this run reads it (a failing test prints its own message), and it
# costs a sixteenth of the compile time. A debugging session configures a build of its own.
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
echo "== build and test (AddressSanitizer + UndefinedBehaviorSanitizer)"
# -Og: a quarter less compile time for the library than -O1, an eighth more run time for the whole-game
# tests. handle_sigill: a trapping undefined-behaviour check (see cmake/korvalund.cmake) is reported with
# its stack.
ASAN_OPTIONS=detect_leaks=1:handle_sigill=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-Og -DKORVALUND_SANITIZE=ON
echo "== build and test the threaded labels (ThreadSanitizer)"
bash scripts/tsan.sh
