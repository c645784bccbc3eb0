#!/usr/bin/env bash
# Builds a static Qt 6 for MinGW-w64 from Debian's own qt6-base source package, at the version of
# the machine's host Qt, into a cache folder that later runs reuse. Debian packages no Qt for
# MinGW. Only what the program and its tests need is built: Core, Gui, Widgets without the widgets
# it never shows, Test, and the windows, offscreen and minimal platform plugins. Prints the
# install prefix on the last line.
#   build-qt.sh [--cached] CACHE_DIR
# With --cached it only says, by its exit status, whether the cache has it. Building needs a
# deb-src line for apt (dev.sh adds one), the host Qt tools (qt6-base-dev) and about 3 GB of
# scratch space for up to half an hour.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/cache.sh"
version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
cache_enter qt6-mingw "$version" "$here/toolchain-for-qt.cmake" "$here/record-qt-notices.py" \
    -- "$@"

work=$(mktemp -d "${TMPDIR:-/tmp}/qt6-mingw.XXXXXX")
trap 'rm -rf "$work" "$partial"' EXIT
cd "$work"
apt-get source --download-only "qt6-base=$version" >&2
dpkg-source -x qt6-base_*.dsc src >&2

# The switches, and why each is there:
# - a toolchain file whose name Qt does not take for its own generated one (qt.toolchain.cmake);
# - the host tools (moc, rcc, uic) are Debian's own; Debian keeps their CMake files apart;
# - the bundled third-party libraries, since MinGW has none of the system ones;
# - tabletevent off: Debian's repackaging removed the wintab headers it needs;
# - OpenGL off through INPUT_opengl, which also turns off the dynamic GL the windows plugin
#   would otherwise half-use; direct2d stays on, since the plugin calls DirectWrite through it;
# - off, because nothing of the program or its tests uses them and each costs build time:
#   modules (sql, network, ...), widgets (graphics view, dock widgets, calendars, the file,
#   font and colour dialogs, ...), JPEG and GIF images, PDF, Markdown and ODF text, movies.
#   The offscreen plugin needs FreeType on Windows, so that stays.
cmake -S src -B build -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$here/toolchain-for-qt.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$partial" -DCMAKE_BUILD_TYPE=Release \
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
    -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF \
    -DFEATURE_graphicsview=OFF -DFEATURE_mdiarea=OFF -DFEATURE_dockwidget=OFF \
    -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF -DFEATURE_toolbox=OFF \
    -DFEATURE_splashscreen=OFF -DFEATURE_lcdnumber=OFF -DFEATURE_dial=OFF -DFEATURE_wizard=OFF \
    -DFEATURE_columnview=OFF -DFEATURE_filedialog=OFF -DFEATURE_fontdialog=OFF \
    -DFEATURE_colordialog=OFF -DFEATURE_keysequenceedit=OFF -DFEATURE_fontcombobox=OFF \
    -DFEATURE_undoview=OFF -DFEATURE_datawidgetmapper=OFF -DFEATURE_commandlinkbutton=OFF \
    -DFEATURE_errormessage=OFF -DFEATURE_syntaxhighlighter=OFF \
    -DFEATURE_tablewidget=OFF -DFEATURE_treewidget=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_pdf=OFF -DFEATURE_movie=OFF \
    -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF \
    -DFEATURE_textodfwriter=OFF -DFEATURE_sessionmanager=OFF -DFEATURE_systemtrayicon=OFF \
    -DFEATURE_sharedmemory=OFF -DFEATURE_systemsemaphore=OFF >&2
ninja -C build -j"$(nproc)" >&2
cmake --install build >&2
# What the program's notices are made of, kept from the sources that were built: Qt's licences,
# its third-party attributions, and which of them each installed library member was made from.
python3 "$here/record-qt-notices.py" src build "$partial" >&2
dpkg-parsechangelog -l src/debian/changelog -S Version >"$partial/notices/qt/debian-version"
cache_finish
