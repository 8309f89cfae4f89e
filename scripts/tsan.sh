#!/usr/bin/env bash
# The threaded parts (labels core, sound, text_movie, platform, and the graphics suites whose graphics load
# on the loader threads) built and run under ThreadSanitizer.
# Exits non-zero on any failure or reported race. The third step of ./test.sh; runs alone too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/step_times.sh

jobs=$(nproc)
step_begin
# -Og, as the other sanitizer build: a sixth less compile time than -O1 and the same test time under the
# sanitizer. Like ./test.sh's other builds, it fails on any warning or note of the compiler.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALUND_THREAD_SANITIZE=ON \
  -DKORVALUND_BENCHMARKS=OFF -DKORVALUND_QUIET_BUILD=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-Og -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-Og -DNDEBUG" >/dev/null
cmake --build build-tsan -j "$jobs" --target core_tests sound_tests text_movie_tests platform_tests graphics_tests
step_end "ThreadSanitizer: build"
# Races inside libraries that are not ours are suppressed by name (each entry says which and why).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan_suppressions.txt"
# The seeks of every movie fixture run on the test's thread alone (a minute under the sanitizer, with no
# second thread to race): the file source's streaming thread is in FileSourceTest.
ctest --test-dir build-tsan -j "$jobs" --timeout 900 --output-on-failure -L '^(core|sound|text_movie|platform)$' \
  -E '_corpus$|^platform_tests:Fixtures/SeekReplayTest\.'
step_tests build-tsan
# Of the graphics label only the loading suites: graphics filled by load jobs while the main thread draws
# and asks for them, and the device calls the jobs hand to the main thread.
ctest --test-dir build-tsan -j "$jobs" --timeout 900 --output-on-failure \
  -R '^graphics_tests:(GraphicAsyncLoadTest|ForwardingTest)$'
step_tests build-tsan
step_end "ThreadSanitizer: tests"
