# Packages of what install() puts in place: `cpack -G DEB` or `cpack -G TGZ`
# in the build tree.
set(CPACK_PACKAGE_CONTACT "tarven developers <developers@tarven.invalid>"
    CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME tarven)
set(CPACK_PACKAGE_VENDOR "tarven developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
