#!/usr/bin/env bash
# Makes the Windows installer and the portable zip, then installs, runs and uninstalls the
# program silently under Wine in a Wine prefix made for the purpose, as a user would on Windows.
# A primes.txt the user wrote, beside the program or in a working folder, must come through
# untouched.
#   check_windows_installer.sh CPACK BUILD_DIR WORK_DIR WINE E2E_RUNNER E2E_SCRIPT
set -euo pipefail
cpack=$1
build=$2
work=$3
wine=$4
runner=$5
e2e=$6
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
fail=0
problem() {
    echo "$*"
    fail=1
}

(cd "$build" && "$cpack" -G "NSIS;ZIP" -B "$work/out" >"$work/cpack.log") || {
    cat "$work/cpack.log"
    exit 1
}
installer=$work/out/zintrova95-1.00-win64.exe
portable=$work/out/zintrova95-1.00-win64.zip
for made in "$installer" "$portable"; do
    [ -f "$made" ] || problem "cpack made no $(basename "$made"): $(ls "$work/out")"
done
((fail)) && exit 1
echo "installer $(stat -c %s "$installer") bytes, portable zip $(stat -c %s "$portable") bytes"
unzip -l "$portable" | grep -Eq ' zintrova95-1\.00-win64/zintrova95\.exe$' ||
    problem "the zip holds no zintrova95.exe: $(unzip -l "$portable")"

# Files the user wrote before the program came: one where it will be installed, one in a folder
# the user works in.
"$wine" wineboot -i >/dev/null 2>&1
wineserver -w
target=$WINEPREFIX/drive_c/Program\ Files/Zintrova95
mkdir -p "$target" "$work/work folder"
printf ' 2 \r\n the user'"'"'s own list beside the program \r\n' >"$target/primes.txt"
printf ' 2 \r\n the user'"'"'s own list in a working folder \r\n' >"$work/work folder/primes.txt"
cp "$target/primes.txt" "$work/beside.before"
cp "$work/work folder/primes.txt" "$work/working.before"
users_lists_untouched() {
    cmp -s "$target/primes.txt" "$work/beside.before" ||
        problem "$1 changed the primes.txt beside the program"
    cmp -s "$work/work folder/primes.txt" "$work/working.before" ||
        problem "$1 changed the primes.txt in the working folder"
}

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zintrova95'
"$wine" "$installer" /S
wineserver -w
[ -f "$target/zintrova95.exe" ] || problem "no zintrova95.exe in C:\\Program Files\\Zintrova95"
[ -f "$target/Uninstall.exe" ] || problem "no uninstaller beside the program"
shortcuts=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -iname '*.lnk' -ipath '*zintrova*')
[ -n "$shortcuts" ] || problem "no Start-menu shortcut"
"$wine" reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 ||
    problem "no entry in Add/Remove Programs ($uninstall_key)"
"$wine" reg query "$uninstall_key" /v DisplayIcon 2>/dev/null | grep -qi 'zintrova95\.exe' ||
    problem "the Add/Remove Programs entry shows no icon of the program"
users_lists_untouched "installing"

# The installed program answers one check, then exits, in the user's working folder. It runs on
# a display of its own, so the Wine processes started on this one must be gone first: the
# clipboard it is read through belongs to the display Wine's desktop process started on.
wineserver -w
sh "$runner" 300 "$e2e" --wine "$wine" --program "$target/zintrova95.exe" --prefix "$WINEPREFIX" \
    --folder "$work/work folder" --only "check not prime" --only "exits" ||
    problem "the installed program did not answer as it should"
users_lists_untouched "running the program"

# The uninstaller copies itself away and runs from there; wineserver -w waits for it.
"$wine" "$target/Uninstall.exe" /S
wineserver -w
users_lists_untouched "uninstalling"
left=$(cd "$target" && find . -mindepth 1 ! -name primes.txt)
[ -z "$left" ] || problem "the uninstaller left files of ours: $left"
left=$(find "$WINEPREFIX/drive_c" -iname '*zintrova*' ! -path "$target")
[ -z "$left" ] || problem "the uninstaller left these behind: $left"
if "$wine" reg query "$uninstall_key" >/dev/null 2>&1; then
    problem "the Add/Remove Programs entry is still there"
fi
exit "$fail"
