#!/bin/sh
# Runs the end-to-end test on a virtual display with a private session bus, under a time bound.
#   run_under_xvfb.sh <seconds> <test script> --program <executable> [more test options]
# Each run gets its own runtime folder, so parallel runs never share an accessibility bus.
set -eu
bound=$1
script=$2
shift 2
XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/zintrova-e2e-runtime.XXXXXX")
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
chmod 0700 "$XDG_RUNTIME_DIR"
# The system python: a python on PATH from elsewhere may lack the accessibility bindings.
status=0
timeout --kill-after=10 "$bound" xvfb-run -a dbus-run-session -- /usr/bin/python3 "$script" "$@" || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "the end-to-end test did not finish within $bound s" >&2
fi
exit "$status"
