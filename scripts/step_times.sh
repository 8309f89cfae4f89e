# Sourced by ./test.sh and the scripts it runs: the wall-clock time of each part of a step (a build, its
# tests), printed when the part ends and kept for ./test.sh's summary (in the file $KORVALUND_STEP_TIMES,
# when ./test.sh set it). After a ctest run, step_tests takes each test's time from the run's log; the part
# that ends next also names the three tests that took longest, so that the next one to grow toward ctest's
# time limit is seen.
#   step_begin; cmake --build ...; step_end "address sanitizer: build"
#   ctest --test-dir build-asan ...; step_tests build-asan; step_end "address sanitizer: tests"
step_begin() {
  step_started=$SECONDS
  step_test_times=""
}
step_tests() {
  local log=$1/Testing/Temporary/LastTest.log
  [ -f "$log" ] || return 0
  step_test_times+=$(awk '/^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); name = $0 }
    /^Test time = / { print $4, name }' "$log")$'\n'
}
step_end() {
  local line longest
  line=$(printf '%-40s %5d s' "$1" $((SECONDS - step_started)))
  longest=$(printf '%s' "${step_test_times:-}" | sort -rn | head -n 3 |
    awk 'NF == 2 { printf "%s   %6.1f s  %s", (NR > 1 ? "\n" : ""), $1, $2 }')
  echo "== $line"
  [ -z "$longest" ] || echo "$longest"
  if [ -n "${KORVALUND_STEP_TIMES:-}" ]; then
    echo "$line" >>"$KORVALUND_STEP_TIMES"
    [ -z "$longest" ] || echo "$longest" >>"$KORVALUND_STEP_TIMES"
  fi
  step_begin
}
