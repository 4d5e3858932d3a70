# The page carries the project's version and a date that does not change
# from one build to the next: the last commit's where SOURCE_DATE_EPOCH is
# set, as for a release, otherwise this version's release month.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    string(TIMESTAMP TARVEN_MAN_DATE "%B %Y" UTC)
else()
    set(TARVEN_MAN_DATE "${TARVEN_RELEASE_MONTH}")
endif()
configure_file(man/tarven.1.in man/tarven.1 @ONLY)
if(TARVEN_PORT STREQUAL "hosted")
    tarven_gzip(manual_page "${PROJECT_BINARY_DIR}/man/tarven.1" "${PROJECT_BINARY_DIR}/man/tarven.1.gz")
    install(FILES "${PROJECT_BINARY_DIR}/man/tarven.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()
