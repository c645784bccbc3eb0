#!/usr/bin/env bash
# Whom the Windows installer installs for, chosen on its page of users or on its command line,
# under Wine, where the user is an administrator. Each way installs into the folder, the Start
# menu and the registry hive of its choice, and the uninstaller that Settings › Apps starts
# takes it all away again. The page is driven with the keyboard, as a user without a mouse
# would, and read through Wine's trace of the windows it makes.
#   win32_install_mode_test.sh CPACK BUILD_DIR WORK_DIR WINE
set -euo pipefail
cpack=$1
build=$2
work=$3
wine=$4
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
fail=0
problem() {
    echo "$*"
    fail=1
}

(cd "$build" && "$cpack" -G NSIS -B "$work/out" >"$work/cpack.log") || {
    cat "$work/cpack.log"
    exit 1
}
installer=$work/out/zintrova95-1.00-win64.exe
"$wine" wineboot -i >/dev/null 2>&1
wineserver -w
drive=$WINEPREFIX/drive_c
user=$(id -un)
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Zintrova95'

# Runs the installer with its pages, and waits for each page's text in the trace before
# pressing the keys for it.
trace=$work/trace.log
seen() {
    local i
    for ((i = 0; i < 600; i++)); do
        if grep -aqF -- "$1" "$trace"; then return 0; fi
        if ! kill -0 "$installing" 2>/dev/null; then break; fi
        sleep 0.1
    done
    problem "the installer never showed \"$1\""
    return 1
}
press() {
    xdotool key --window "$window" "$@"
}
install_with_pages() {
    local choice=$1 i
    WINEDEBUG=-all,+win "$wine" "$installer" >"$trace" 2>&1 &
    installing=$!
    seen "Welcome to Zintrova '95 Setup" || return 1
    for ((i = 0; i < 100; i++)); do
        window=$(xdotool search --name "Zintrova '95 Setup" | head -n 1)
        if [ -n "$window" ]; then break; fi
        sleep 0.1
    done
    press Return
    seen "I &Agree" || return 1
    press Return
    seen "Choose Users" || return 1
    seen "Install for anyone using this computer" || return 1
    seen "Install just for me ($user)" || return 1
    # The choice starts on "anyone", for an administrator; Down moves it to "just for me".
    if [ "$choice" = CurrentUser ]; then press Down; fi
    press Return
    seen "Choose Install Location" || return 1
    press Return
    seen "Choose Start Menu Folder" || return 1
    press Return
    seen "Completing Zintrova '95 Setup" || return 1
    press Return
    wait "$installing"
}

# Where the installation of a mode goes: its folder, Start menu and registry hive.
places() {
    if [ "$1" = AllUsers ]; then
        folder=$drive/Program\ Files/Zintrova95
        win32_folder='C:\Program Files\Zintrova95'
        start_menu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs
        hive=HKLM
    else
        folder=$drive/users/$user/AppData/Local/Programs/Zintrova95
        win32_folder="C:\\users\\$user\\AppData\\Local\\Programs\\Zintrova95"
        start_menu=$drive/users/$user/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs
        hive=HKCU
    fi
}
install_silently() {
    # shellcheck disable=SC2086 # the switches, one word each
    "$wine" "$installer" $1 || problem "$1: the installer ended with status $?"
    wineserver -w
}

# how it is chosen | an installation before it | the mode it must install in | the uninstaller
# started as Settings › Apps starts it (with the switch of its entry) or by hand (with none)
cases=(
    "/S /AllUsers||AllUsers|entry"
    "/S /CurrentUser||CurrentUser|entry"
    "/S||AllUsers|entry"
    "the page, left on its first choice||AllUsers|entry"
    "the page, with Down to the second||CurrentUser|entry"
    "/S|/S /CurrentUser|CurrentUser|by hand"
)
for case in "${cases[@]}"; do
    IFS='|' read -r how earlier mode uninstalled <<<"$case"
    echo "== $how${earlier:+, over $earlier}"
    if [ -n "$earlier" ]; then install_silently "$earlier"; fi
    case $how in
    /S*) install_silently "$how" ;;
    *)
        install_with_pages "$mode" || problem "$how: the installer did not finish its pages"
        wineserver -k 2>/dev/null || true
        wineserver -w
        ;;
    esac

    for other in AllUsers CurrentUser; do
        [ "$other" != "$mode" ] || continue
        places "$other"
        [ ! -e "$folder" ] || problem "$how: something in $win32_folder too"
        if "$wine" reg query "$hive\\$uninstall_key" >/dev/null 2>&1; then
            problem "$how: an uninstall entry under $hive too"
        fi
    done
    places "$mode"
    [ -f "$folder/zintrova95.exe" ] || problem "$how: no zintrova95.exe in $win32_folder"
    [ -f "$start_menu/Zintrova '95/Zintrova '95.lnk" ] ||
        problem "$how: no Start-menu entry in $start_menu: $(find "$drive" -name "Zintrova '95.lnk")"
    entry=$("$wine" reg query "$hive\\$uninstall_key" /v UninstallString 2>/dev/null | tr -d '\r' |
        sed -n 's/^ *UninstallString *REG_SZ *//p' || true)
    [ "$entry" = "\"$win32_folder\\Uninstall.exe\" /$mode" ] ||
        problem "$how: the uninstall entry under $hive reads \"$entry\""

    switch=/$mode
    if [ "$uninstalled" = "by hand" ]; then switch=; fi
    "$wine" "$win32_folder\\Uninstall.exe" $switch /S ||
        problem "$how: the uninstaller ($uninstalled) ended with status $?"
    wineserver -w
    left=$(find "$drive" -iname '*zintrova*')
    [ -z "$left" ] || problem "$how: the uninstaller ($uninstalled) left $left"
    for h in HKLM HKCU; do
        if "$wine" reg query "$h\\$uninstall_key" >/dev/null 2>&1; then
            problem "$how: the uninstall entry under $h is still there"
        fi
    done
    # What is left from a failed case must not pass for the next one's.
    for other in AllUsers CurrentUser; do
        places "$other"
        rm -rf "$folder" "$start_menu/Zintrova '95"
        "$wine" reg delete "$hive\\$uninstall_key" /f >/dev/null 2>&1 || true
    done
done
exit "$fail"
