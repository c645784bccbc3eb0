#!/usr/bin/env bash
# Builds a static Qt 6 for MinGW-w64 from Debian's own qt6-base source package, at the version of
# the machine's host Qt, into a cache folder that later runs reuse. Debian packages no Qt for
# MinGW. Only what the program and its tests need is built: Core, Gui, Widgets, Test and the
# windows, offscreen and minimal platform plugins. Prints the install prefix on the last line.
#   build-qt.sh [--cached] [CACHE_DIR]
# With --cached it only says, by its exit status, whether the cache has it. Building needs a
# deb-src line for apt (dev.sh adds one), the host Qt tools (qt6-base-dev) and about 3 GB of
# scratch space for half an hour.
set -euo pipefail
cached_only=false
if [ "${1:-}" = --cached ]; then
    cached_only=true
    shift
fi
cache=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/zintrova95}
version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
prefix=$cache/qt6-mingw/${version//:/_}
if [ -x "$prefix/bin/qt-cmake" ] && [ -f "$prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ]; then
    echo "$prefix"
    exit 0
fi
$cached_only && exit 1

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qt6-mingw.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get source --download-only "qt6-base=$version" >&2
dpkg-source -x qt6-base_*.dsc src >&2

# The switches, and why each is there:
# - a toolchain file whose name Qt does not take for its own generated one (qt.toolchain.cmake);
# - the host tools (moc, rcc, uic) are Debian's own; Debian keeps their CMake files apart;
# - the bundled third-party libraries, since MinGW has none of the system ones;
# - tabletevent off: Debian's repackaging removed the wintab headers it needs;
# - OpenGL off through INPUT_opengl, which also turns off the dynamic GL the windows plugin
#   would otherwise half-use; direct2d stays on, since the plugin calls DirectWrite through it.
cmake -S src -B build -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$here/toolchain-for-qt.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix.partial" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DFEATURE_static_runtime=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d1_1=OFF -DFEATURE_androiddeployqt=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_libb2=OFF \
    -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF >&2
ninja -C build -j"$(nproc)" >&2
rm -rf "$prefix.partial"
cmake --install build >&2
# Renamed only when whole, so a stopped build never passes for a finished one. Qt's CMake files
# find their own folder relative to themselves, so the rename leaves them working.
mv "$prefix.partial" "$prefix"
echo "$prefix"
