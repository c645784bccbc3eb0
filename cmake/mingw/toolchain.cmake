# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix threads variant, which
# std::thread needs), run under Wine:
#   cmake -S . -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw/toolchain.cmake \
#     -DZINTROVA_GMP_PREFIX=<GMP built by cmake/mingw/build-gmp.sh> \
#     -DZINTROVA_QT_PREFIX=<Qt built by cmake/mingw/build-qt.sh> \
#     -DZINTROVA_FLINT_PREFIX=<FLINT and MPFR built by cmake/mingw/build-flint.sh>
# Without a Qt prefix, add -DZINTROVA_GUI=OFF for the arithmetic alone; without a FLINT prefix the
# program proves primes only below 2^64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${ZINTROVA_GMP_PREFIX} ${ZINTROVA_QT_PREFIX}
  ${ZINTROVA_FLINT_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's moc, rcc and uic run on this machine: Debian's own, from qt6-base-dev. Debian keeps their
# CMake files apart from the prefix, so Qt needs to be told both.
if(ZINTROVA_QT_PREFIX)
  set(QT_HOST_PATH /usr CACHE PATH "")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()

# Static programs need none of MinGW's own DLLs beside them, under Wine or on Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# ctest starts the test programs with Wine, in a Wine prefix of the build's own. Debian's wine64
# package has its loader off PATH; the wine package adds the command. A new prefix would offer to
# download .NET and a browser engine, in a dialog that waits for an answer nobody gives.
find_program(ZINTROVA_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ZINTROVA_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= ${ZINTROVA_WINE})
endif()
