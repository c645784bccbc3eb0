#!/usr/bin/env bash
# Set-up and build for a fresh Debian 12 machine, run as root or with sudo.
#   ./dev.sh start   install what is missing, build, and start the program
#   ./dev.sh test    install what is missing, build, and run every test
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  libgmp-dev libgtest-dev libbenchmark-dev locales
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core
  xvfb xauth dbus at-spi2-core python3 python3-pyatspi xdotool
  primesieve pari-gp
  desktop-file-utils appstream lintian binutils-mingw-w64 fakeroot dpkg-dev file
  g++-mingw-w64-x86-64-posix
)

install_missing() {
    local missing=() p
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir"
}

run_tests() {
    build build -DCMAKE_BUILD_TYPE=Release
    ctest --test-dir build --output-on-failure

    # The sanitizer build runs every suite but the end-to-end ones, which drive the release program.
    build build-asan -DCMAKE_BUILD_TYPE=Debug -DZINTROVA_SANITIZE=ON -DZINTROVA_BENCH=OFF
    ctest --test-dir build-asan --output-on-failure --label-exclude e2e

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
    install_missing
    build build -DCMAKE_BUILD_TYPE=Release
    exec ./build/windows/zintrova95
    ;;
test)
    install_missing
    run_tests
    ;;
*)
    echo "usage: $0 start|test" >&2
    exit 2
    ;;
esac
