# Run by cpack on the staged files before it packs them. install() makes
# directories under the umask of whoever runs cpack, and a strict one
# would leave them unreadable to all but root once the package is unpacked.
file(CHMOD_RECURSE "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
