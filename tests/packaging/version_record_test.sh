#!/usr/bin/env bash
# Compiles the Windows version record with MinGW's resource compiler, then reads the compiled
# record back and checks the fields Windows shows on the file's Details page.
#   version_record_test.sh RC_FILE INCLUDE_DIR WORK_DIR
# INCLUDE_DIR is where the record's own files (the icon) are looked up, as in the Windows build.
set -euo pipefail
rc_file=$1
include_dir=$2
work=$3
mkdir -p "$work"

# windres preprocesses with MinGW's C compiler. Where that is not installed the host's
# preprocessor does the same job, as long as the record includes no Windows headers.
preprocessor=()
if ! command -v x86_64-w64-mingw32-gcc >/dev/null; then
    preprocessor=(--preprocessor=cpp --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED)
fi
x86_64-w64-mingw32-windres "${preprocessor[@]}" --include-dir="$include_dir" "$rc_file" \
    -O coff -o "$work/zintrova95_rc.o"
x86_64-w64-mingw32-windres -J coff -i "$work/zintrova95_rc.o" -O rc -o "$work/compiled.rc"

fail=0
expect() {
    if ! grep -Eq -- "$2" "$work/compiled.rc"; then
        echo "compiled record lacks $1 (pattern: $2)"
        fail=1
    fi
}
# A string table may spell the terminating NUL out; the value is the same.
nul='(\\0)?'
expect "a US English string table" '^ *BLOCK "0409[0-9A-Fa-f]{4}"'
expect "the US English translation" '^ *VALUE "Translation", 0x409,'
expect "FileVersion 1.00" "^ *VALUE \"FileVersion\", \"1\\.00$nul\""
expect "ProductVersion 1.00" "^ *VALUE \"ProductVersion\", \"1\\.00$nul\""
expect "ProductName" "^ *VALUE \"ProductName\", \"Zintrova '95$nul\""
expect "InternalName" "^ *VALUE \"InternalName\", \"zintrova95$nul\""
expect "OriginalFilename" "^ *VALUE \"OriginalFilename\", \"zintrova95\\.exe$nul\""
expect "a maker's notice in Comments" '^ *VALUE "Comments", "[^"\\]'
if ((fail)); then
    echo "--- compiled record:"
    sed -n '/VERSIONINFO/,$p' "$work/compiled.rc"
fi
exit "$fail"
