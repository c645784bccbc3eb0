#!/usr/bin/env bash
# Makes the Windows installer and the portable zip, then installs, runs and uninstalls the
# program silently under Wine in a Wine prefix made for the purpose, as a user would on Windows.
# A primes.txt the user wrote, beside the program or in a working folder, must come through
# untouched. Both carry the notices of the libraries inside the program, naming the versions
# that were built. Then a standard user, who may not write the installed folder, starts the
# program from its Start-menu shortcut and gets the list in their own Documents folder, and a
# proof from the prover installed beside the program, which Cancel ends; started
# by a double-click inside the installed folder, it names that folder and leaves it as it was.
#   win32_installer_test.sh CPACK BUILD_DIR WORK_DIR WINE E2E_RUNNER E2E_SCRIPT RECORDER
set -euo pipefail
cpack=$1
build=$2
work=$3
wine=$4
runner=$5
e2e=$6
recorder=$7
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
chmod 755 "$work"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
tester=zintrova-tester
# Outside the build folder, which may lie where the user may not look (under /root, say).
tester_home=$(mktemp -d "${TMPDIR:-/tmp}/zintrova-tester.XXXXXX")
tester_prefix=$tester_home/prefix
as_tester() {
    runuser -u "$tester" -- env -i PATH="$PATH" HOME="$tester_home" USER="$tester" \
        LOGNAME="$tester" WINEPREFIX="$tester_prefix" WINEDEBUG=-all \
        WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8 "$@"
}
cleanup() {
    wineserver -k 2>/dev/null || true
    if [ -d "$tester_prefix" ]; then
        as_tester wineserver -k 2>/dev/null || true
    fi
    rm -rf "$WINEPREFIX" "$tester_home"
}
trap cleanup EXIT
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
# Each listing is read whole before grep -q looks at it: grep leaving a pipe early would
# kill its writer with SIGPIPE, which pipefail reports as a missing file.
listing=$(unzip -l "$portable")
for exe in zintrova95.exe zintrova95-prover.exe; do
    grep -Eq " zintrova95-1\.00-win64/${exe//./\\.}\$" <<<"$listing" ||
        problem "the zip holds no $exe: $listing"
done

# The notices name every library inside the program, at the versions this build used.
cached() {
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}
qt_version=$(sed -n 's/.*QT_VERSION_STR *"\(.*\)".*/\1/p' "$(cached ZINTROVA_QT_PREFIX)/include/QtCore/qconfig.h")
gmp_version=$(awk '/#define __GNU_MP_VERSION(_MINOR|_PATCHLEVEL)? /{v = v (v ? "." : "") $3} END {print v}' \
    "$(cached ZINTROVA_GMP_PREFIX)/include/gmp.h")
flint_version=$(awk '/#define __FLINT_VERSION(_MINOR|_PATCHLEVEL)? /{v = v (v ? "." : "") $3} END {print v}' \
    "$(cached ZINTROVA_FLINT_PREFIX)/include/flint/flint.h")
mpfr_version=$(sed -n 's/#define MPFR_VERSION_STRING *"\(.*\)".*/\1/p' "$(cached ZINTROVA_FLINT_PREFIX)/include/mpfr.h")
check_notices() {
    local file=$1 where=$2 name
    if [ ! -s "$file" ]; then
        problem "no THIRD-PARTY-NOTICES.txt $where"
        return
    fi
    for name in "Qt $qt_version (" "GMP $gmp_version:" "FLINT $flint_version (" "MPFR $mpfr_version (" \
        "Version 2.1, February 1999" "Freetype 2 2." "HarfBuzz-NG" "LibPNG" \
        "Data Compression Library (zlib)" "PCRE2 10." "Conversion Routines for IEEE Doubles" "BLAKE2" \
        "g++-mingw-w64-x86-64-posix" "mingw-w64-x86-64-dev" "winpthreads" \
        "GCC RUNTIME LIBRARY EXCEPTION" "GNU LESSER GENERAL PUBLIC LICENSE" \
        "GNU GENERAL PUBLIC LICENSE"; do
        grep -qF -- "$name" "$file" || problem "the notices $where do not name $name"
    done
    # Nothing that the program does not link: Qt is built without JPEG images and Markdown.
    for name in "Independent JPEG Group" "MD4C"; do
        ! grep -qF -- "$name" "$file" || problem "the notices $where name $name, which is not linked"
    done
}
unzip -p "$portable" zintrova95-1.00-win64/THIRD-PARTY-NOTICES.txt >"$work/zip-notices.txt" || true
check_notices "$work/zip-notices.txt" "in the zip"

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
for exe in zintrova95.exe zintrova95-prover.exe; do
    [ -f "$target/$exe" ] || problem "no $exe in C:\\Program Files\\Zintrova95"
done
[ -f "$target/Uninstall.exe" ] || problem "no uninstaller beside the program"
check_notices "$target/THIRD-PARTY-NOTICES.txt" "in the installed folder"
cmp -s "$target/THIRD-PARTY-NOTICES.txt" "$work/zip-notices.txt" ||
    problem "the installer and the zip carry different notices"

# The Start-menu entry starts the installed program, with its icon, in the Documents folder of
# whoever starts it.
start_menu_entry() {
    find "$1/drive_c" -path '*Start Menu*' -name "Zintrova '95.lnk"
}
check_shortcut() {
    local shortcut expected
    shortcut=$(start_menu_entry "$1")
    if [ "$(printf '%s\n' "$shortcut" | grep -c .)" -ne 1 ]; then
        problem "expected one Start-menu entry \"Zintrova '95\", found: $shortcut"
        return
    fi
    expected=$(printf '%s\n' 'target: C:\Program Files\Zintrova95\zintrova95.exe' \
        'working folder: %USERPROFILE%\Documents' 'icon: C:\Program Files\Zintrova95\zintrova95.exe')
    [ "$(python3 "$here/read_shortcut.py" "$shortcut" | grep -E '^(target|working folder|icon):')" = "$expected" ] ||
        problem "the Start-menu entry reads $(python3 "$here/read_shortcut.py" "$shortcut"), expected $expected"
}
check_shortcut "$WINEPREFIX"
"$wine" reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 ||
    problem "no entry in Add/Remove Programs ($uninstall_key)"
grep -qi 'zintrova95\.exe' <<<"$("$wine" reg query "$uninstall_key" /v DisplayIcon 2>/dev/null)" ||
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

# The portable zip works where it is unpacked: started there, it writes its list beside itself.
unzip -q "$portable" -d "$work/unpacked"
unpacked=$work/unpacked/zintrova95-1.00-win64
sh "$runner" 300 "$e2e" --wine "$wine" --program "$unpacked/zintrova95.exe" --prefix "$WINEPREFIX" \
    --folder "$unpacked" --only "generate bound 10" --only "exits" ||
    problem "the program unpacked from the zip did not write its list beside itself"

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
wineserver -k 2>/dev/null || true

# A standard user: a Unix user of their own, whose Wine prefix they own but whose installed
# program folder belongs to another, as an administrator's installation does on Windows, where
# a standard user may create no file in Program Files.
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED the standard user's checks: making a user of their own needs root"
    exit "$fail"
fi
id "$tester" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$tester"
# What the user runs is copied where they may read it.
kit=$tester_home/kit
mkdir -p "$tester_home/Documents" "$kit"
cp "$installer" "$recorder" "$runner" "$(dirname "$e2e")"/*.py "$kit/"
chmod 755 "$tester_home"
chown -R "$tester:" "$tester_home"
runner=$kit/$(basename "$runner")
e2e=$kit/$(basename "$e2e")
recorder=$kit/$(basename "$recorder")
as_tester xvfb-run -a -s "-screen 0 1280x1024x24" sh -c \
    '"$0" wineboot -i >/dev/null 2>&1 && "$0" "$1" /S && wineserver -w' "$wine" "$kit/$(basename "$installer")" ||
    problem "the standard user's installation failed"
installed=$tester_prefix/drive_c/Program\ Files/Zintrova95
chown -R root:root "$installed"
chmod -R go-w "$installed"
check_shortcut "$tester_prefix"
documents=$tester_home/Documents
as_tester sh "$runner" 300 "$e2e" --wine "$wine" --shortcut "$(start_menu_entry "$tester_prefix")" \
    --prefix "$tester_prefix" --recorder "$recorder" --folder "$documents" \
    --win32-folder "C:\\users\\$tester\\Documents" \
    --only "generate bound 10" --only "View opens" --only "Cancel stops a proof" ||
    problem "started from the Start menu, the program did not write its list to Documents, or did not prove with the prover installed beside it"
[ ! -e "$installed/primes.txt" ] || problem "started from the Start menu, a list came beside the program"

# A double-click on the program in its folder starts it there: Generate names the folder, and
# leaves it and its earlier list as they were.
printf ' 2 \r\n an earlier list the program must not lose \r\n' >"$installed/primes.txt"
chmod 666 "$installed/primes.txt"
before=$(ls -la --time-style=full-iso "$installed")
as_tester sh "$runner" 300 "$e2e" --wine "$wine" --program "$installed/zintrova95.exe" \
    --prefix "$tester_prefix" --folder "$installed" \
    --win32-folder 'C:\Program Files\Zintrova95' --unwritable-folder ||
    problem "started in a folder the user may not write, the program did not say so"
[ "$(ls -la --time-style=full-iso "$installed")" = "$before" ] ||
    problem "the installed folder changed: $(ls -la "$installed")"
exit "$fail"
