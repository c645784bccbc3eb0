#!/bin/sh
# Runs a QtTest suite under Wine and prints its log. A Windows test program with no console
# writes its log only to a file that -o names.
#   run_wine_qtest.sh LOG_FILE WINE_COMMAND... TEST_PROGRAM
# Wine's lack of per-window DPI scaling is reported once for every window; those lines are left
# out of what is printed.
log=$1
shift
rm -f "$log"
status=0
"$@" -o "$log,txt" || status=$?
if [ -f "$log" ]; then
    grep -v 'EnableNonClientDpiScaling() failed' "$log"
else
    echo "no log: the suite ended before writing one (status $status)"
fi
exit "$status"
