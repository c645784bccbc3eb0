#!/usr/bin/env bash
# Installs the build into an empty prefix and checks that every file lands where desktops and
# software centres look for it, and that nothing else is installed.
#   install_test.sh CMAKE BUILD_DIR PREFIX SVG_SOURCE
set -euo pipefail
cmake=$1
build=$2
prefix=$3
svg_source=$4
id=org.zintrova95.Zintrova95

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix"

expected=(
    bin/zintrova95
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    "share/icons/hicolor/32x32/apps/$id.png"
    share/doc/zintrova95/copyright
    share/doc/zintrova95/changelog.gz
    share/man/man1/zintrova95.1.gz
)
if [ -f "$svg_source" ]; then
    expected+=("share/icons/hicolor/scalable/apps/$id.svg")
fi
# The prover is built where FLINT is to be had.
prover=libexec/zintrova95/zintrova95-prover
if [ -x "$build/zintrova95-prover" ]; then
    expected+=("$prover")
fi
if ! diff -u --label expected --label installed <(printf '%s\n' "${expected[@]}" | sort) \
    <(cd "$prefix" && find . -type f -printf '%P\n' | sort); then
    echo "the installed files differ from the expected ones"
    exit 1
fi

cd "$prefix"
[ -x bin/zintrova95 ] || { echo "bin/zintrova95 is not executable"; exit 1; }
if [ -x "$build/zintrova95-prover" ]; then
    # 2^127 - 1, proven by the installed prover with the libraries it was linked with.
    answer=$(echo 170141183460469231731687303715884105727 | "$prover")
    [ "$answer" = prime ] || { echo "the installed prover answered '$answer', not prime"; exit 1; }
fi
grep -q 'PNG image data, 32 x 32' <<<"$(file share/icons/hicolor/32x32/apps/$id.png)" ||
    { echo "the 32x32 icon is not a 32 x 32 PNG"; exit 1; }
desktop-file-validate share/applications/$id.desktop
# The tree check also ties the metainfo to its launcher entry and the icons.
appstreamcli validate-tree --no-net "$prefix"
