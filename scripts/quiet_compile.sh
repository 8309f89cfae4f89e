#!/usr/bin/env bash
# The compiler launcher of ./test.sh's builds (-DKORVALUND_QUIET_BUILD=ON): runs the compile command it is
# given and fails it when the compiler says anything, a warning or a note of its own (gcc's notes on how
# wide vectors are passed are no warnings, so -Werror would let them by). The build then stops at that
# file, and the next build compiles it again until the source is mended (ninja runs a failed command again).
# ccache replays what the compiler said with a cached object, so a cache hit fails the same way. Headers of
# other packages are included as system headers, whose warnings the compiler does not show.
output=$("$@" 2>&1)
status=$?
[ -z "$output" ] && exit "$status"
printf '%s\n' "$output" >&2
[ "$status" -ne 0 ] && exit "$status"
echo "quiet_compile.sh: the compiler's warnings or notes above fail the build (./test.sh's builds stay quiet)" >&2
exit 1
