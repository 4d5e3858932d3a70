# Read by cpack once for each generator. The Debian package takes the
# Debian component in place of the licence's.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_TARVEN_DEBIAN_PROJECTS}")
endif()
