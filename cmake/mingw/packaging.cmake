# The Windows installer and its portable twin: `cpack` in a MinGW build folder makes
# zintrova95-1.00-win64.exe (NSIS) and zintrova95-1.00-win64.zip from the same install rules.
if(NOT ZINTROVA_GUI)
  return()
endif()

# The program, its prover and its licence sit side by side in the installation folder, as
# Windows programs do, with the notices of the libraries linked into them.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

# The notices, written at each link of the program (see windows/CMakeLists.txt).
if(ZINTROVA_NOTICES)
  install(FILES ${ZINTROVA_NOTICES} DESTINATION .)
endif()

# The installer's licence page: ours, and where the others are.
set(installer_licence ${PROJECT_BINARY_DIR}/installer-licence.txt)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE our_licence)
file(WRITE ${installer_licence} "${our_licence}
Zintrova '95 contains libraries of others, each under its own licence: Qt, GMP and MPFR under
the GNU Lesser General Public License version 3, FLINT under the GNU Lesser General Public
License version 2.1 or later, and the MinGW-w64 and GCC runtimes under theirs. Their notices
and full licence texts are installed beside the program, in THIRD-PARTY-NOTICES.txt, and are in
the portable zip as well. The exact sources, and how to rebuild the program against a modified
copy of any of these libraries, are described in docs/relinking.md in the program's sources.
")

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zintrova '95 authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Check numbers for primality and list primes")
# The name users and scripts expect, spelled out rather than taken from the project version.
set(CPACK_PACKAGE_FILE_NAME zintrova95-1.00-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Zintrova95")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Zintrova95")
set(CPACK_RESOURCE_FILE_LICENSE ${installer_licence})
set(CPACK_STRIP_FILES ON)
# The installer's own script (cmake/mingw/nsis/NSIS.template.in): it asks whether to install for
# everyone or just for the current user, and makes the Start-menu entry that starts the program
# in the user's Documents folder.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis)

# A 64-bit installer for a 64-bit program: it runs where the program runs, with no 32-bit layer
# beneath it (which a 64-bit Wine lacks), and its $PROGRAMFILES64 is the real one.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_PACKAGE_NAME "Zintrova '95")
set(CPACK_NSIS_DISPLAY_NAME "Zintrova '95")
# A 64-bit program goes to the 64-bit Program Files folder.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/icons/zintrova95.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/icons/zintrova95.ico)
# Add/Remove Programs shows the program's own icon beside its entry.
set(CPACK_NSIS_INSTALLED_ICON_NAME zintrova95.exe)

include(CPack)
