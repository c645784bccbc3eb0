#!/usr/bin/env bash
# Unpacks the Debian package into a throwaway root and starts the installed program under Xvfb:
# its main window must appear with the title "Zintrova '95", and File > Exit (Alt+F, then E) must
# end it with status 0.
#   deb_runs_test.sh DEB ROOT
set -euo pipefail

if [ "${1:-}" = --drive ]; then
    program=$2
    log=$3
    # The program writes its prime list to its working directory: give it a folder of its own.
    cd "$(dirname "$log")"
    QT_QPA_PLATFORM=xcb "$program" >"$log" 2>&1 &
    pid=$!
    stop() {
        echo "$1"
        kill "$pid" 2>/dev/null || true
        echo "--- program output:"
        cat "$log"
        exit 1
    }
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "^Zintrova '95\$" | sed -n 1p) ||
        stop "no window titled \"Zintrova '95\" appeared within 30 s"
    # There is no window manager to hand out focus, so give it to the main window directly.
    timeout 10 xdotool windowfocus --sync "$window" || stop "the main window did not take the focus"
    xdotool key alt+f
    # The menu's access key goes only to the open menu: its popup, a second window of the
    # program's, shows that it is open. The waits are bounds for a program that hangs, generous
    # beside a build on the same cores.
    menu_open=no
    for _ in $(seq 300); do
        windows=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true)
        if (($(wc -l <<<"$windows") > 1)); then
            menu_open=yes
            break
        fi
        sleep 0.1
    done
    [ "$menu_open" = yes ] || stop "the File menu did not open within 30 s of Alt+F"
    xdotool key e
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && stop "the program still runs 30 s after File > Exit"
    status=0
    wait "$pid" || status=$?
    ((status == 0)) || stop "the program ended with status $status after File > Exit"
    echo "the window appeared and File > Exit ended the program with status 0"
    exit 0
fi

deb=$1
root=$2
rm -rf "$root"
mkdir -p "$root/work"
dpkg-deb --extract "$deb" "$root"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash "$0" --drive "$root/usr/bin/zintrova95" "$root/work/program.log"
