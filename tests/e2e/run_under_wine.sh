#!/bin/sh
# Runs a test of a Windows program under Wine on a virtual display of its own, under a time bound.
#   run_under_wine.sh <seconds> <test script> [test options]
# Wine needs a display for every window of the program; the first run in a new prefix also
# builds the prefix, which takes a quarter of a minute.
set -eu
bound=$1
script=$2
shift 2
status=0
timeout --kill-after=10 "$bound" xvfb-run -a -s "-screen 0 1280x1024x24" \
    /usr/bin/python3 "$script" "$@" || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "the test did not finish within $bound s" >&2
fi
exit "$status"
