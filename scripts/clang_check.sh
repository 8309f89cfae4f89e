#!/usr/bin/env bash
# Compiles the stand-ins, the library and the game with clang, code generation included, so that a source
# gcc takes and clang refuses fails here rather than in the clang builds of scripts/fuzz.sh and
# scripts/clang_ubsan.sh. clang checks the calling convention of wide vectors between functions compiled
# for different processor units only while it generates code (-fsyntax-only does not see it); -O0 keeps
# that cheap. A step of .ci/run, after ./test.sh; runs alone too. Without clang (scripts/setup.sh
# installs it) it says so and passes. Like ./test.sh's builds, it fails on any warning or note of the
# compiler (-DKORVALUND_QUIET_BUILD=ON); the build's output is kept in build-clang/clang_check.log, and
# what the compiler said is shown when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ >/dev/null; then
  echo "clang_check.sh: clang++ is not installed; skipped"
  exit 0
fi
jobs=${JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DCMAKE_C_FLAGS_DEBUG=-O0 -DKORVALUND_TESTS=OFF -DKORVALUND_BENCHMARKS=OFF -DKORVALUND_QUIET_BUILD=ON >/dev/null
log=build-clang/clang_check.log
if ! cmake --build build-clang -j "$jobs" --target korvalund_platform korvalund_engine korvalund_game >"$log" 2>&1; then
  grep -v -E '^\[[0-9]+/[0-9]+\] ' "$log" >&2 || true
  echo "clang_check.sh: clang refuses the sources above or warns of them (whole log: $log)" >&2
  exit 1
fi
echo "clang_check.sh: the stand-ins, the library and the game compile with clang, without a warning"
