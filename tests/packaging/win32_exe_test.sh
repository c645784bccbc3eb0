#!/usr/bin/env bash
# Reads the built zintrova95.exe as Windows would: a window program with no console, standing
# alone beside the system's own DLLs, with its icon and its version record compiled in. Its
# prover, when given, stands alone as well: a console program, which the program starts with no
# console window.
#   win32_exe_test.sh EXE WORK_DIR [PROVER_EXE]
set -euo pipefail
exe=$1
work=$2
prover=${3:-}
mkdir -p "$work"
fail=0
problem() {
    echo "$*"
    fail=1
}

headers=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -Eq '^Subsystem[[:space:]]+0*2[[:space:]]' <<<"$headers" ||
    problem "not a window (GUI subsystem) program: $(grep '^Subsystem' <<<"$headers")"

# Every DLL it needs must come with Windows itself: none of MinGW's, Qt's or GMP's.
system_dll='^(advapi32|comdlg32|d3d9|d3d11|dwmapi|dwrite|dxgi|gdi32|imm32|kernel32|msvcrt|netapi32|ole32|oleaut32|setupapi|shell32|shlwapi|user32|userenv|uxtheme|version|winmm|ws2_32|wtsapi32|authz|cfgmgr32|shcore|dxguid|mpr|rpcrt4|api-ms-win-[a-z0-9-]+)\.dll$'
system_dlls_only() {
    local dll
    while read -r dll; do
        grep -Eqi "$system_dll" <<<"$dll" || problem "$2 needs a DLL that Windows does not have: $dll"
    done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$1")
}
system_dlls_only "$headers" "$(basename "$exe")"
if [ -n "$prover" ]; then
    prover_headers=$(x86_64-w64-mingw32-objdump -p "$prover")
    grep -Eq '^Subsystem[[:space:]]+0*3[[:space:]]' <<<"$prover_headers" ||
        problem "the prover is not a console program: $(grep '^Subsystem' <<<"$prover_headers")"
    system_dlls_only "$prover_headers" "$(basename "$prover")"
fi

# The icon group the shell shows, and the version record of the file's Details page.
grep -q -- '--type=14' <<<"$(wrestool -l "$exe")" || problem "no icon group in the file"
wrestool -x --raw --type=16 "$exe" >"$work/version.bin" 2>/dev/null || true
[ -s "$work/version.bin" ] || problem "no version record in the file"
# The record's keys and values are NUL-terminated UTF-16 strings on even offsets, each key behind
# a few binary length words: read as UTF-16 and split at the NULs, a key ends its piece and its
# value is the next piece.
version_strings() {
    python3 -c '
import sys
pieces = [p for p in open(sys.argv[1], "rb").read().decode("utf-16-le", "replace").split("\0") if p]
for key, value in zip(pieces, pieces[1:]):
    print(f"{key}\t{value}")' "$work/version.bin"
}
expect() {
    local key=$1 value=$2
    grep -q -P -- "\Q$key\E\t\Q$value\E\$" <<<"$(version_strings)" ||
        problem "version record lacks $key \"$value\""
}
[ -s "$work/version.bin" ] && {
    expect FileVersion 1.00
    expect ProductVersion 1.00
    expect ProductName "Zintrova '95"
    expect InternalName zintrova95
    expect OriginalFilename zintrova95.exe
}
if ((fail)); then
    echo "--- version record strings:"
    version_strings || true
fi
exit "$fail"
