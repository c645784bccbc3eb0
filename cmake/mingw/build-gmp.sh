#!/usr/bin/env bash
# Builds GMP for MinGW-w64 from Debian's own source package, at the version the machine's
# libgmp-dev comes from, into a cache folder that later runs reuse. Debian packages no GMP for
# MinGW. Prints the install prefix on the last line of its output.
#   build-gmp.sh [--cached] [CACHE_DIR]
# With --cached it only says, by its exit status, whether the cache has it. Building needs a
# deb-src line for apt (dev.sh adds one) and m4.
set -euo pipefail
cached_only=false
if [ "${1:-}" = --cached ]; then
    cached_only=true
    shift
fi
cache=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/zintrova95}
version=$(dpkg-query -W -f='${source:Version}' libgmp-dev)
prefix=$cache/gmp-mingw/${version//:/_}
if [ -f "$prefix/lib/libgmpxx.a" ] && [ -f "$prefix/include/gmpxx.h" ]; then
    echo "$prefix"
    exit 0
fi
$cached_only && exit 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get source --download-only "gmp=$version" >&2
dpkg-source -x gmp_*.dsc src >&2
cd src
# The dfsg tarball leaves out the manual, but configure still wants its Makefile.
mkdir -p doc
printf 'all:\ninstall:\ncheck:\nclean:\ndistclean:\n.PHONY: all install check clean distclean\n' \
    >doc/Makefile.in
./configure --host=x86_64-w64-mingw32 --disable-shared --enable-static --enable-cxx \
    CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix \
    --prefix="$prefix.partial" >&2
make -j"$(nproc)" >&2
rm -rf "$prefix.partial"
make install >&2
# Renamed only when whole, so a stopped build never passes for a finished one.
# The prefix written into gmp.pc still names .partial; nothing here reads it.
mv "$prefix.partial" "$prefix"
echo "$prefix"
