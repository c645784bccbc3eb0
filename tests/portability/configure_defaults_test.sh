#!/usr/bin/env bash
# Configures the project as a machine without the optional parts would, and checks what each
# configure chose. Google Benchmark and GoogleTest are hidden from CMake rather than removed.
#   configure_defaults_test.sh CMAKE SOURCE_DIR WORK_DIR
set -euo pipefail
cmake=$1
source_dir=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
hide_optional=(-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)

# name | arguments | expected cache entries
cases=(
    "no tests asked|-DBUILD_TESTING=OFF|BUILD_TESTING:BOOL=OFF ZINTROVA_BENCH:BOOL=OFF"
    "nothing asked||BUILD_TESTING:BOOL=OFF ZINTROVA_BENCH:BOOL=OFF"
    "arithmetic alone|-DZINTROVA_GUI=OFF|BUILD_TESTING:BOOL=OFF ZINTROVA_BENCH:BOOL=OFF"
)
failed=0
for case in "${cases[@]}"; do
    IFS='|' read -r name args expected <<<"$case"
    dir="$work/${name// /_}"
    # shellcheck disable=SC2086 # the arguments are words on purpose
    if ! "$cmake" -S "$source_dir" -B "$dir" -G Ninja "${hide_optional[@]}" $args >"$dir.log" 2>&1
    then
        echo "FAIL $name: the configure failed"
        tail -n 20 "$dir.log"
        failed=1
        continue
    fi
    for entry in $expected; do
        grep -qx "$entry" "$dir/CMakeCache.txt" ||
            { echo "FAIL $name: no $entry in the cache"; failed=1; }
    done
    echo "ok   $name"
done
exit $failed
