#!/usr/bin/env bash
# Makes the Debian package afresh and checks that it carries the expected file name.
#   build_deb.sh CPACK BUILD_DIR EXPECTED_DEB
set -euo pipefail
cpack=$1
build=$2
deb=$3
out=$(dirname "$deb")

rm -rf "$out"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out"
[ -f "$deb" ] || { echo "cpack made no $deb:"; ls "$out"; exit 1; }
