#!/usr/bin/env bash
# Builds GMP for MinGW-w64 from Debian's own source package, at the version the machine's
# libgmp-dev comes from, into a cache folder that later runs reuse. Debian packages no GMP for
# MinGW. Prints the install prefix on the last line of its output.
#   build-gmp.sh [--cached] CACHE_DIR
# With --cached it only says, by its exit status, whether the cache has it. Building needs a
# deb-src line for apt (dev.sh adds one) and m4.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/cache.sh"
version=$(dpkg-query -W -f='${source:Version}' libgmp-dev)
cache_enter gmp-mingw "$version" -- "$@"

work=$(mktemp -d)
trap 'rm -rf "$work" "$partial"' EXIT
cd "$work"
apt-get source --download-only "gmp=$version" >&2
dpkg-source -x gmp_*.dsc src >&2
cd src
# The dfsg tarball leaves out the manual, but configure still wants its Makefile.
mkdir -p doc
printf 'all:\ninstall:\ncheck:\nclean:\ndistclean:\n.PHONY: all install check clean distclean\n' \
    >doc/Makefile.in
# The prefix written into gmp.pc and the .la files names the folder the build installs into,
# not the cache's final name; nothing here reads them.
./configure --host=x86_64-w64-mingw32 --disable-shared --enable-static --enable-cxx \
    CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix \
    --prefix="$partial" >&2
make -j"$(nproc)" >&2
make install >&2
# The licences travel with every copy of a program linked against it, as Debian recorded them.
mkdir -p "$partial/notices/gmp"
cp COPYING* README debian/copyright "$partial/notices/gmp/"
dpkg-parsechangelog -l debian/changelog -S Version >"$partial/notices/gmp/debian-version"
cache_finish
