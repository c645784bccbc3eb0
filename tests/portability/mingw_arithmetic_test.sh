#!/usr/bin/env bash
# Compiles every arithmetic source the Windows build would, with MinGW-w64, and links them with
# write_list.cpp into a Windows program, so that the Win32 calls are checked against the system's
# import libraries too. Sources that include GMP, which Debian does not package for MinGW, are
# left out and named.
#   mingw_arithmetic_test.sh CXX SOURCE_DIR WORK_DIR
set -euo pipefail
cxx=$1
source_dir=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

flags=(-std=c++20 -Wall -Wextra -Werror -O2 -I"$source_dir")
objects=()
for source in "$source_dir"/arithmetic/{,verdict/,proof/,prime_list/}*.cpp; do
    name=$(basename "$source" .cpp)
    if [[ $name == *_posix ]]; then
        echo "left out $name.cpp: POSIX only"
        continue
    fi
    # The source or its own header.
    if grep -Eqs '^#include <gmp(xx)?\.h>' "$source" "${source%.cpp}.hpp"; then
        echo "left out $name.cpp: needs GMP"
        continue
    fi
    echo "compiling $name.cpp"
    "$cxx" "${flags[@]}" -c "$source" -o "$work/$name.o"
    objects+=("$work/$name.o")
done
((${#objects[@]} > 0))

echo "linking write_list.exe"
"$cxx" "${flags[@]}" -static "$(dirname "$0")/write_list.cpp" "${objects[@]}" \
    -o "$work/write_list.exe"
description=$(file -b "$work/write_list.exe")
echo "$description"
[[ $description == "PE32+ executable (console) x86-64"* ]]
