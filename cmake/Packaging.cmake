# The Debian package: `cpack -G DEB` in a build folder makes zintrova95_<version>_<arch>.deb from
# the same install rules that `cmake --install` follows.
if(NOT ZINTROVA_GUI)
  return()
endif()

set(zintrova_maintainer "The Zintrova '95 authors <zintrova95@example.org>")
set(zintrova_release_date "Sun, 13 Dec 2026 12:00:00 +0000")

# Debian wants the licence and a changelog in the package's doc folder. The copyright file is the
# machine-readable form, built from LICENSE so the two cannot drift apart.
set(zintrova_doc ${PROJECT_BINARY_DIR}/package-doc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE zintrova_license)
string(STRIP "${zintrova_license}" zintrova_license)
string(REPLACE "\n" "\n " zintrova_license "${zintrova_license}")
string(REPLACE "\n \n" "\n .\n" zintrova_license "${zintrova_license}")
file(WRITE ${zintrova_doc}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Zintrova '95
Upstream-Contact: ${zintrova_maintainer}

Files: *
Copyright: 2026 The Zintrova '95 authors
License: Expat
 ${zintrova_license}
")

file(WRITE ${zintrova_doc}/changelog
"zintrova95 (${PROJECT_VERSION}) unstable; urgency=medium

  * First release.

 -- ${zintrova_maintainer}  ${zintrova_release_date}
")
# -n keeps the file name and time out of the header, so equal sources give an equal package.
execute_process(
  COMMAND gzip -9 -n -c ${zintrova_doc}/changelog
  OUTPUT_FILE ${zintrova_doc}/changelog.gz
  COMMAND_ERROR_IS_FATAL ANY)

install(FILES ${zintrova_doc}/copyright ${zintrova_doc}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zintrova '95 authors")
set(CPACK_PACKAGE_CONTACT ${zintrova_maintainer})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check numbers for primality and list primes")
# Lines are kept short by hand: Debian shows the description as it stands.
set(CPACK_PACKAGE_DESCRIPTION
  "Zintrova '95 is a small desktop program that answers two questions about
numbers: is this number prime, and which numbers below a bound are prime?

A NOT prime verdict is always right; a prime verdict is proven up to 1,000
digits and above that comes from the Baillie-PSW test, which no known
composite passes. The primes below a bound are written to the text file
primes.txt, one per line, and the File menu opens the list just written in
the desktop's text editor.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${zintrova_maintainer})
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps reads the libraries the program links and writes Depends from them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its window-system plugins at run time, which shlibdeps cannot see; libqt6gui6 only
# recommends them, so a system without recommends could not open a window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# File > View opens the list through xdg-open; without it the program still works and says so.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
