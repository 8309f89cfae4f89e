# Sourced by ./test.sh and the scripts it runs: the wall-clock time of each part of a step (a build, its
# tests), printed when the part ends and kept for ./test.sh's summary (in the file $KORVALUND_STEP_TIMES,
# when ./test.sh set it).
#   step_begin; cmake --build ...; step_end "address sanitizer: build"
step_begin() {
  step_started=$SECONDS
}
step_end() {
  local line
  line=$(printf '%-40s %5d s' "$1" $((SECONDS - step_started)))
  echo "== $line"
  if [ -n "${KORVALUND_STEP_TIMES:-}" ]; then echo "$line" >>"$KORVALUND_STEP_TIMES"; fi
  step_started=$SECONDS
}
