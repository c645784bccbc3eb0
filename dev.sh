#!/usr/bin/env bash
# Set-up and build for a fresh Debian 12 machine, run as root or with sudo.
#   ./dev.sh start     install what building and running needs, build the program and its prover
#                      alone, and start it at the top of the tree, where it writes primes.txt
#   ./dev.sh check     install what is missing, check the C++ format, build the release program
#                      in build and run all its suites (end-to-end and .deb packaging included):
#                      about a minute on a built tree; no sanitizers, MinGW or fuzzing
#   ./dev.sh test      install what is missing, check the format, build, and run every test in
#                      every build (sanitizers, MinGW under Wine, fuzzing): what CI runs
#   ./dev.sh mingw     install what is missing, then build the Windows program, its installer
#                      and its portable zip into build-mingw; ZINTROVA_GMP_PREFIX,
#                      ZINTROVA_QT_PREFIX and ZINTROVA_FLINT_PREFIX name libraries of your own
#                      to link instead of the cache's
# In this tree "windows" names the program's windows (windows/, the label gui for their suites);
# Microsoft Windows is "win32" in the sources, "mingw" in the build and "wine" in the tests.
set -euo pipefail
cd "$(dirname "$0")"

# What building and running the program needs: the compilers, the libraries, a font, the Qt
# platform plugins for the desktop, and xdg-open, through which File > View opens the list.
START_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgmp-dev libflint-dev libmpfr-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core xdg-utils
)
# What the suites need besides: the test libraries, the format check, the display and the
# accessibility bus they drive the windows on, the peers they compare with, the packaging tools,
# MinGW and Wine.
TEST_PACKAGES=(
  clang libclang-rt-14-dev clang-format
  libgtest-dev googletest libbenchmark-dev locales
  xvfb xauth dbus at-spi2-core python3 python3-pyatspi xdotool
  openbox xclip x11-utils imagemagick qt6-gtk-platformtheme
  primesieve pari-gp acl strace
  desktop-file-utils appstream lintian binutils-mingw-w64 fakeroot dpkg-dev file
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix m4 wine64 wine
  nsis icoutils unzip fonts-wine
)

# GMP, Qt, MPFR and FLINT for MinGW are built from Debian's source packages once, then reused from here.
CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/zintrova95

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

#   install_missing PACKAGE...
install_missing() {
    local missing=() p
    for p in "$@"; do
        grep -q 'install ok installed' <<<"$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# apt-get source needs the source lines that Debian's images leave out: the same archives as the
# binary lines, as Types: deb-src. Whether apt has read them is asked of apt itself, so a line
# written by a run whose update was interrupted is read again by the next run's update; a line
# whose update fails is taken away again.
enable_source_packages() {
    local list=/etc/apt/sources.list.d/zintrova95-deb-src.sources
    [ -n "$(apt-cache showsrc --only-source gmp 2>/dev/null)" ] && return 0
    if [ ! -f "$list" ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            as_root tee "$list.new" >/dev/null
        as_root mv "$list.new" "$list"
    fi
    if ! as_root apt-get update || [ -z "$(apt-cache showsrc --only-source gmp 2>/dev/null)" ]; then
        as_root rm -f "$list"
        echo "apt could not read Debian's source packages; the next run tries again" >&2
        return 1
    fi
}

# Prints the prefix of a library for MinGW, building it first into the cache when the cache does
# not have it; or the prefix in the variable OWN, a library of the user's own (a modified one, to
# relink the program).
#   library_for_mingw NAME OWN HOW_LONG SCRIPT [ARGUMENTS...]
library_for_mingw() {
    local name=$1 own=$2 how_long=$3 script=cmake/mingw/$4
    shift 4
    if [ -n "${!own:-}" ]; then
        echo "${!own}"
        return
    fi
    if ! "$script" --cached "$CACHE" "$@" >/dev/null; then
        enable_source_packages >&2
        echo "== building $name for MinGW into $CACHE (once, $how_long)" >&2
    fi
    "$script" "$CACHE" "$@" | tail -n 1
}

# The whole program for Windows, with its tests, in build-mingw.
#   build_mingw [CMAKE_ARGS...]
build_mingw() {
    local gmp qt flint
    gmp=$(library_for_mingw GMP ZINTROVA_GMP_PREFIX "a minute or so" build-gmp.sh)
    qt=$(library_for_mingw Qt ZINTROVA_QT_PREFIX "about half an hour" build-qt.sh)
    # MPFR and FLINT are built against the GMP above, whichever it is.
    flint=$(library_for_mingw "MPFR and FLINT" ZINTROVA_FLINT_PREFIX "a minute or so" \
        build-flint.sh "$gmp")
    build build-mingw -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw/toolchain.cmake \
        -DZINTROVA_GMP_PREFIX="$gmp" -DZINTROVA_QT_PREFIX="$qt" -DZINTROVA_FLINT_PREFIX="$flint" "$@"
}

#   configure DIR [CMAKE_ARGS...]
configure() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@"
}

# Everything in DIR: the program, its prover, the suites and the benchmarks.
#   build DIR [CMAKE_ARGS...]
build() {
    configure "$@"
    cmake --build "$1"
}

# The sieve's largest range sets up every prime below 2^32 first: half a minute in the release
# build, many minutes in the sanitizer builds, which gain nothing from the single-threaded setup.
LARGEST_SIEVE='FarSegments.MatchIsPrime64/LargestAccepted'

# The C++ files clang-format looks after: git's, tracked or new and not ignored; in a tree that
# is not a git checkout, every one outside the build folders.
cxx_files() {
    local top
    top=$(git rev-parse --show-toplevel 2>/dev/null) || true
    if [ "$top" = "$(pwd -P)" ]; then
        git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.hpp' '*.h' '*.hpp.in'
    else
        find . \( -path './build*' -o -path ./.git -o -path ./.cache \) -prune -o -type f \
            \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.hpp.in' \) -print0
    fi
}

# Fails, naming every place, on C++ that clang-format (Debian's, with the tree's .clang-format)
# would change.
check_format() {
    local files=() file
    while IFS= read -r -d '' file; do
        # A file deleted but not yet staged is still in git's list.
        if [ -f "$file" ]; then files+=("$file"); fi
    done < <(cxx_files)
    # With no files, clang-format would read its standard input.
    if ((${#files[@]} == 0)); then
        echo "no C++ files to check" >&2
        return 1
    fi
    echo "== clang-format --dry-run on ${#files[@]} files"
    if ! clang-format --dry-run --Werror "${files[@]}"; then
        echo "clang-format would change the places above: run clang-format -i on those files" >&2
        return 1
    fi
}

# The format, then every suite of the release build in build, the end-to-end and packaging ones
# too: together they take a minute or so.
#   check_release [CTEST_ARGS...]
check_release() {
    check_format
    # The suites and benchmarks asked for by name: a build folder that ./dev.sh start configured
    # before GoogleTest and Google Benchmark were installed has them off.
    build build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DZINTROVA_BENCH=ON
    ctest --test-dir build --output-on-failure "$@"
}

run_tests() {
    check_release

    # The sanitizer build runs every suite but the end-to-end ones, which drive the release program.
    build build-asan -DCMAKE_BUILD_TYPE=Debug -DZINTROVA_SANITIZE=ON -DZINTROVA_BENCH=OFF
    ctest --test-dir build-asan --output-on-failure --label-exclude e2e -E "$LARGEST_SIEVE"

    # The thread sanitizer runs the suites with threads of their own, those labelled threads: the
    # verdict's on long numbers, the list writer's and the window commands' with their background
    # job. It builds everything, since GoogleTest's suites tell their labels only once built, and
    # the whole build takes about as long as those suites alone.
    build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZINTROVA_SANITIZE=thread \
        -DZINTROVA_BENCH=OFF
    ctest --test-dir build-tsan --output-on-failure --label-regex threads -E "$LARGEST_SIEVE"

    # The Windows program and its suites, cross-built with MinGW-w64 and run under Wine on a
    # display of their own; the end-to-end run compares its window with the Linux program's.
    build_mingw -DZINTROVA_LINUX_PROGRAM="$PWD/build/zintrova95"
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir build-mingw --output-on-failure --label-regex 'wine|mingw'

    CXX=clang++ build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZINTROVA_FUZZ=ON \
        -DZINTROVA_GUI=OFF -DBUILD_TESTING=OFF -DZINTROVA_BENCH=OFF
    local target
    for target in build-fuzz/tests/fuzz/fuzz_*; do
        [ -x "$target" ] || continue
        echo "== $target for 60 s"
        mkdir -p "build-fuzz/corpus/$(basename "$target")"
        "$target" -max_total_time=60 -timeout=1 -rss_limit_mb=2048 -print_final_stats=1 \
            "build-fuzz/corpus/$(basename "$target")"
    done
}

case "${1:-}" in
start)
    install_missing "${START_PACKAGES[@]}"
    configure build -DCMAKE_BUILD_TYPE=Release
    # The program alone, with the prover it depends on where FLINT is found: the suites and the
    # benchmarks are ./dev.sh check's.
    cmake --build build --target zintrova95
    # Started here, at the top of the tree, the program writes its primes.txt here.
    exec ./build/zintrova95
    ;;
check)
    install_missing "${START_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    # In parallel, which the suites allow: the end-to-end test still runs alone.
    check_release --parallel "$(nproc)"
    ;;
test)
    install_missing "${START_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    run_tests
    ;;
mingw)
    install_missing "${START_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build_mingw
    (cd build-mingw && cpack -G "NSIS;ZIP")
    ls -l build-mingw/zintrova95-1.00-win64.*
    ;;
*)
    echo "usage: $0 start|check|test|mingw" >&2
    exit 2
    ;;
esac
