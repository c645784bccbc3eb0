#!/usr/bin/env bash
# A standard user installs the program just for themselves, silently (/S /CurrentUser), under
# Wine, in a Wine prefix of their own whose Program Files and all-users folders they may not
# write, as on Windows without an administrator. The program goes to their own
# %LOCALAPPDATA%\Programs\Zintrova95, the Start-menu entry to their own Start menu, the
# uninstall entry (Settings › Apps) under HKCU, and nothing under HKLM. Started from that
# Start-menu entry, the program writes its list in Documents and proves with the prover beside
# it. The uninstaller, started as Settings › Apps starts it, removes every file and registry
# entry the installation made, and nothing else.
#   win32_user_install_test.sh CPACK BUILD_DIR WORK_DIR WINE E2E_RUNNER E2E_SCRIPT
set -euo pipefail
cpack=$1
build=$2
work=$3
wine=$4
runner=$5
e2e=$6
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: making a user of their own needs root"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"
tester=zintrova-tester
# Outside the build folder, which may lie where the user may not look (under /root, say).
tester_home=$(mktemp -d "${TMPDIR:-/tmp}/zintrova-tester.XXXXXX")
prefix=$tester_home/prefix
as_tester() {
    runuser -u "$tester" -- env -i PATH="$PATH" HOME="$tester_home" USER="$tester" \
        LOGNAME="$tester" WINEPREFIX="$prefix" WINEDEBUG=-all \
        WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8 "$@"
}
# Wine's windows need a display, which the user reaches only through one of their own.
#   on_tester_display SCRIPT [ARGUMENTS...], the arguments being $0, $1... of the script
on_tester_display() {
    local script=$1
    shift
    as_tester xvfb-run -a -s "-screen 0 1280x1024x24" sh -c "$script && wineserver -w" "$@"
}
cleanup() {
    if [ -d "$prefix" ]; then
        as_tester wineserver -k 2>/dev/null || true
    fi
    rm -rf "$tester_home"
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
id "$tester" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$tester"
kit=$tester_home/kit
mkdir -p "$tester_home/Documents" "$kit"
cp "$work/out/zintrova95-1.00-win64.exe" "$runner" "$(dirname "$e2e")"/*.py "$kit/"
chmod 755 "$tester_home"
chown -R "$tester:" "$tester_home"
installer=$kit/zintrova95-1.00-win64.exe
on_tester_display '"$0" wineboot -i >/dev/null 2>&1' "$wine" ||
    { echo "the user's Wine prefix could not be made"; exit 1; }

# What a standard user may not write on Windows: Program Files and the folders of all users,
# the all-users Start menu among them.
drive=$prefix/drive_c
find "$drive/Program Files" "$drive/Program Files (x86)" "$drive/ProgramData" -type d \
    -exec chown root:root {} + -exec chmod 755 {} +

# The files and registry entries of the prefix, one a line. Temp is left out: the uninstaller
# runs from a copy of itself there, which Windows clears in its own time. So is HKLM\System,
# where Wine describes anew each display it starts on, and where nothing is installed.
snapshot() {
    (cd "$drive" && find . -name Temp -prune -o -print | LC_ALL=C sort) >"$work/$1.files"
    on_tester_display '"$0" reg export HKLM\\Software "$1-hklm.reg" /y >/dev/null &&
        "$0" reg export HKCU "$1-hkcu.reg" /y >/dev/null' "$wine" "$tester_home/$1" ||
        problem "the registry could not be exported ($1)"
    python3 "$here/registry_entries.py" "$tester_home/$1-hklm.reg" "$tester_home/$1-hkcu.reg" \
        >"$work/$1.registry"
}
# Lines in the first file that are not in the second.
only_in() {
    LC_ALL=C comm -23 "$work/$1" "$work/$2"
}

snapshot before
on_tester_display '"$0" "$1" /S /CurrentUser' "$wine" "$installer" ||
    problem "the installation just for the user failed with status $?"
snapshot installed
only_in installed.files before.files >"$work/made.files"
only_in installed.registry before.registry >"$work/made.registry"

installed=$drive/users/$tester/AppData/Local/Programs/Zintrova95
win32_installed="C:\\users\\$tester\\AppData\\Local\\Programs\\Zintrova95"
for file in zintrova95.exe zintrova95-prover.exe Uninstall.exe LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    [ -f "$installed/$file" ] || problem "no $file in %LOCALAPPDATA%\\Programs\\Zintrova95"
done
start_menu=./users/$tester/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs
outside=$(grep -v -e "^\./users/$tester/AppData/Local/Programs\(/Zintrova95\(/.*\)\?\)\?\$" \
    -e "^$start_menu/Zintrova '95\(/.*\)\?\$" "$work/made.files" || true)
[ -z "$outside" ] || problem "the installation wrote outside the user's own folders: $outside"

# The Start-menu entry is the user's own and starts the program in their Documents.
shortcut=$(find "$drive" -name "Zintrova '95.lnk")
if [ "$shortcut" != "$drive/${start_menu#./}/Zintrova '95/Zintrova '95.lnk" ]; then
    problem "expected the Start-menu entry in the user's own Start menu, found: $shortcut"
else
    expected=$(printf '%s\n' "target: $win32_installed\\zintrova95.exe" \
        'working folder: %USERPROFILE%\Documents' "icon: $win32_installed\\zintrova95.exe")
    read_back=$(python3 "$here/read_shortcut.py" "$shortcut")
    [ "$(grep -E '^(target|working folder|icon):' <<<"$read_back")" = "$expected" ] ||
        problem "the Start-menu entry reads $read_back, expected $expected"
fi

# Settings › Apps lists the program from the user's own uninstall key, and HKLM is untouched.
changed_hklm=$(cat "$work/made.registry" <(only_in before.registry installed.registry) |
    grep '^HKEY_LOCAL_MACHINE' || true)
[ -z "$changed_hklm" ] || problem "the installation just for the user changed HKLM: $changed_hklm"
uninstall_key='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zintrova95'
for value in "\"DisplayName\"=\"Zintrova '95\"" \
    "\"DisplayIcon\"=\"${win32_installed//\\/\\\\}\\\\zintrova95.exe\"" \
    "\"UninstallString\"=\"\\\"${win32_installed//\\/\\\\}\\\\Uninstall.exe\\\" /CurrentUser\""; do
    grep -qxF "$uninstall_key	$value" "$work/made.registry" ||
        problem "the user's uninstall key has no $value: $(grep -F "$uninstall_key" "$work/made.registry")"
done

# Started from the Start menu, the program writes its list in Documents and proves with the
# prover installed beside it.
documents=$tester_home/Documents
as_tester sh "$kit/$(basename "$runner")" 300 "$kit/$(basename "$e2e")" --wine "$wine" \
    --shortcut "$shortcut" --prefix "$prefix" --folder "$documents" \
    --win32-folder "C:\\users\\$tester\\Documents" \
    --only "generate bound 10" --only "Cancel stops a proof" ||
    problem "started from the user's Start-menu entry, the program did not write its list to Documents, or did not prove with its prover"
[ -f "$documents/primes.txt" ] || problem "no primes.txt in the user's Documents"
snapshot used

# The uninstaller as Settings › Apps starts it, silently: the command of the uninstall entry.
uninstall=$(sed -n 's/^ *UninstallString *REG_SZ *//p' <<<"$(as_tester "$wine" reg query \
    'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zintrova95' /v UninstallString 2>/dev/null)" | tr -d '\r')
uninstaller=$(sed -n 's/^"\([^"]*\)".*/\1/p' <<<"$uninstall")
arguments=${uninstall#\""$uninstaller"\"}
# shellcheck disable=SC2086 # the entry's arguments, split as Windows splits them
on_tester_display '"$0" "$@" /S' "$wine" "$uninstaller" $arguments ||
    problem "the uninstaller ($uninstall) failed with status $?"
snapshot uninstalled

for kind in files registry; do
    left=$(LC_ALL=C comm -12 "$work/made.$kind" "$work/uninstalled.$kind")
    [ -z "$left" ] || problem "the uninstaller left these of the installation's $kind: $left"
    removed=$(only_in used.$kind uninstalled.$kind | LC_ALL=C comm -23 - "$work/made.$kind")
    [ -z "$removed" ] || problem "the uninstaller removed $kind that it had not made: $removed"
done
[ -f "$documents/primes.txt" ] || problem "the uninstaller removed the list in Documents"
exit "$fail"
