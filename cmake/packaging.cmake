# Packages of what install() puts in place: `cpack -G DEB` in the default
# build tree, `cpack -G TGZ` in the static one, whose program the archive
# should carry.
set(CPACK_PACKAGE_CONTACT "tarven developers <developers@tarven.invalid>"
    CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME tarven)
set(CPACK_PACKAGE_VENDOR "tarven developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [[
A SCSI device that fails a command reports a sense key and an additional
sense code, refined by a qualifier; a host adapter's BIOS shows them as
four hexadecimal digits. Given these numbers in decimal on the command
line, tarven prints the name of the sense key and the text of the error
code, from the tables of the SCSI-1 and SCSI-2 standards.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/cpack_directory_modes.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/cpack_archive_owner.cmake")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

install(FILES LICENSE DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT licence)

# Debian wants the licence in its copyright file and a changelog; neither
# belongs in a plain install, so only the Debian package installs them.
file(STRINGS packaging/changelog changelog_title LIMIT_COUNT 1)
if(NOT changelog_title MATCHES "^tarven \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog has no entry for version ${PROJECT_VERSION} at the top")
endif()
tarven_gzip(changelog "${PROJECT_SOURCE_DIR}/packaging/changelog" "${PROJECT_BINARY_DIR}/packaging/changelog.gz")
install(FILES packaging/copyright "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
    DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_TARVEN_DEBIAN_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME};/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/cpack_per_generator.cmake")

include(CPack)
