#!/usr/bin/env bash
# Checks the Debian package as a distribution would: lintian finds no errors and no warnings, the
# runtime dependencies were computed from the program's libraries (FLINT's for the prover), and
# the program and its prover are stripped.
#   deb_test.sh DEB WORK_DIR
set -euo pipefail
deb=$1
work=$2

lintian --fail-on error,warning --display-info "$deb"

depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
# qt6-qpa-plugins is named by hand: Qt loads it at run time, out of shlibdeps' sight.
for library in libc6 libqt6core6 libqt6widgets6 qt6-qpa-plugins libflint17 libmpfr6; do
    grep -Eq "(^|, )$library( |,|$)" <<<"$depends" ||
        { echo "Depends lacks $library, which the program needs"; exit 1; }
done
# View opens the list with xdg-open, which a bare system lacks.
grep -Eq '(^|, )xdg-utils( |,|$)' <<<"$(dpkg-deb --field "$deb" Recommends)" ||
    { echo "Recommends lacks xdg-utils, through which View opens the list"; exit 1; }

rm -rf "$work"
mkdir -p "$work"
dpkg-deb --extract "$deb" "$work"
for path in usr/bin/zintrova95 usr/libexec/zintrova95/zintrova95-prover \
    usr/share/doc/zintrova95/copyright \
    usr/share/applications/org.zintrova95.Zintrova95.desktop usr/share/man/man1/zintrova95.1.gz; do
    [ -f "$work/$path" ] || { echo "the package lacks /$path"; exit 1; }
done
for program in usr/bin/zintrova95 usr/libexec/zintrova95/zintrova95-prover; do
    grep -q ', stripped' <<<"$(file "$work/$program")" ||
        { echo "the packaged /$program is not stripped"; exit 1; }
done
