# The Windows installer and its portable twin: `cpack` in a MinGW build folder makes
# zintrova95-1.00-win64.exe (NSIS) and zintrova95-1.00-win64.zip from the same install rules.
if(NOT ZINTROVA_GUI)
  return()
endif()

# The program and its licence sit side by side in the installation folder, as Windows programs do.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zintrova '95 authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Check numbers for primality and list primes")
# The name users and scripts expect, spelled out rather than taken from the project version.
set(CPACK_PACKAGE_FILE_NAME zintrova95-1.00-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Zintrova95")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Zintrova95")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# One Start-menu entry, named as the window is.
set(CPACK_PACKAGE_EXECUTABLES zintrova95 "Zintrova '95")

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
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)

include(CPack)
