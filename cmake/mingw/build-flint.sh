#!/usr/bin/env bash
# Builds MPFR and the part of FLINT the prover uses for MinGW-w64, from Debian's own source
# packages at the versions the machine's libmpfr-dev and libflint-dev come from, against the GMP
# at GMP_PREFIX, into a cache folder that later runs reuse. Prints the install prefix on the last
# line of its output.
#   build-flint.sh [--cached] CACHE_DIR GMP_PREFIX
# With --cached it only says, by its exit status, whether the cache has it. Building needs a
# deb-src line for apt (dev.sh adds one).
set -euo pipefail
# Before the cache's lock is taken, so a call without the GMP leaves nothing in the cache.
if (($# < 2)) || { [ "$1" = --cached ] && (($# < 3)); }; then
    echo "usage: $0 [--cached] CACHE_DIR GMP_PREFIX" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/cache.sh"
flint_version=$(dpkg-query -W -f='${source:Version}' libflint-dev)
mpfr_version=$(dpkg-query -W -f='${source:Version}' libmpfr-dev)
cache_enter flint-mingw "$flint_version+mpfr$mpfr_version" "$here/flint-sources.txt" -- "$@"
gmp=${args[0]}

work=$(mktemp -d)
trap 'rm -rf "$work" "$partial"' EXIT
cd "$work"
apt-get source --download-only "mpfr4=$mpfr_version" "flint=$flint_version" >&2
dpkg-source -x mpfr4_*.dsc mpfr >&2
dpkg-source -x flint_*.dsc flint >&2

# MPFR's configure cannot run its test of thread-local storage for another system, and without
# it keeps its caches (of pi, say) global: the prover's threads computing class polynomials at
# once then corrupt each other's memory. MinGW's GCC has thread-local storage, so it is asked for.
(
    cd mpfr
    ./configure --host=x86_64-w64-mingw32 --disable-shared --enable-static --enable-thread-safe \
        CC=x86_64-w64-mingw32-gcc-posix --with-gmp="$gmp" --prefix="$partial" >&2
    make -j"$(nproc)" >&2
    make install >&2
    mkdir -p "$partial/notices/mpfr"
    cp COPYING.LESSER COPYING debian/copyright "$partial/notices/mpfr/"
    dpkg-parsechangelog -l debian/changelog -S Version >"$partial/notices/mpfr/debian-version"
)

cd flint
# What FLINT's configure would write, without running it: it cannot run its probes on a machine
# that is not the target. Thread-local storage for FLINT's caches, as the prover's threads share
# nothing else; no popcnt instruction, which not every Windows machine has; a static library, so
# nothing is exported.
cat >flint-config.h <<'CONFIG'
#define FLINT_USES_BLAS 0
#define FLINT_USES_TLS 1
#define FLINT_USES_FENV 1
#define FLINT_USES_PTHREAD 1
#define FLINT_BIG_ENDIAN 0
#define FLINT_USES_GC 0
#define FLINT_USES_CPUSET 0
#define FLINT_REENTRANT 0
#define FLINT_WANT_ASSERT 0
#define FLINT_DLL
CONFIG
cp fmpz/link/fmpz_single.c fmpz/fmpz.c
cp fmpz-conversions-single.in fmpz-conversions.h
cp fft_tuning64.in fft_tuning.h
mkdir -p objects
grep -v -e '^#' -e '^$' "$here/flint-sources.txt" |
    xargs -P "$(nproc)" -I {} sh -c 'x86_64-w64-mingw32-gcc-posix -std=c99 -O2 -funroll-loops \
        -I. -I"$1/include" -I"$2/include" -c "$3" -o "objects/$(echo "$3" | tr / _).o"' \
        sh "$gmp" "$partial" {} >&2
mkdir -p "$partial/include/flint"
x86_64-w64-mingw32-ar rcs "$partial/lib/libflint.a" objects/*.o
cp ./*.h "$partial/include/flint/"
mkdir -p "$partial/notices/flint"
cp LICENSE debian/copyright "$partial/notices/flint/"
dpkg-parsechangelog -l debian/changelog -S Version >"$partial/notices/flint/debian-version"
cache_finish
