# What `cmake --install` puts where, and the Debian package `make package`
# builds from it (CPack, only in a build without sanitizers or fuzzing).
include(GNUInstallDirs)

# Directories the install makes are rwxr-xr-x whatever the umask, as a package's must be.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS brevinor brevinor-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages: the version put in from the project, then compressed as Debian and
# most systems keep them (gzip -9, without name or time, so that a rebuild gives
# the same bytes).
set(BREVINOR_MAN_PAGES brevinor.1 brevinor-check.1 brevinor-disk.5)
set(compressed_man_pages)
foreach(page ${BREVINOR_MAN_PAGES})
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND gzip -9 -n -k -f ${page}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
    COMMENT "Compressing the man page ${page}")
  list(APPEND compressed_man_pages ${CMAKE_BINARY_DIR}/man/${page}.gz)
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The package's changelog, compressed the same way; its newest entry must be
# this version, so that the two cannot drift apart.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^brevinor \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${changelog_head}\": its newest "
                      "entry must be for version ${PROJECT_VERSION}, the project's")
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog COPYONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9 -n -k -f changelog
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMENT "Compressing the changelog")
add_custom_target(brevinor_installed_docs ALL
  DEPENDS ${compressed_man_pages} ${CMAKE_BINARY_DIR}/packaging/changelog.gz)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/disk/ DESTINATION ${CMAKE_INSTALL_DATADIR}/brevinor/sample-disk)
install(FILES README.md docs/authoring.md packaging/copyright
              ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Bash completion goes where bash-completion looks under the same prefix: its
# completionsdir, taken relative to its prefix, else the usual place.
set(BREVINOR_COMPLETIONS_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
find_program(PKG_CONFIG_PROGRAM pkg-config)
if(PKG_CONFIG_PROGRAM)
  execute_process(
    COMMAND ${PKG_CONFIG_PROGRAM} --define-variable=prefix=@PREFIX@
            --define-variable=datadir=@PREFIX@/share --variable=completionsdir bash-completion
    OUTPUT_VARIABLE completions_dir OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE found
    ERROR_QUIET)
  if(found EQUAL 0 AND completions_dir MATCHES "^@PREFIX@/(.+)$")
    set(BREVINOR_COMPLETIONS_DIR ${CMAKE_MATCH_1})
  endif()
endif()
install(FILES packaging/brevinor.bash DESTINATION ${BREVINOR_COMPLETIONS_DIR} RENAME brevinor)
install(FILES packaging/brevinor.bash DESTINATION ${BREVINOR_COMPLETIONS_DIR}
        RENAME brevinor-check)

if(BREVINOR_SANITIZE OR BREVINOR_FUZZ)
  return()  # a package of sanitizer builds would be wrong
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevinor)
set(CPACK_PACKAGE_VENDOR "the brevinor developers")
set(CPACK_PACKAGE_CONTACT "brevinor maintainers <maintainers@users.noreply.c-seed-05b50cd5.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen, menu-driven reader for disks of DOS text documents")
# The extended description; CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "brevinor shows a disk of DOS text documents as it was written for the 80 x 25
PC text screen: its menus in boxes with shadows over a blue title screen, its
texts in a viewer that scrolls, shows a scroll bar and markup colours, and
prints through a printer menu. It runs in any terminal of 80 x 25 or more.
A disk is a folder, an archive (zip, lzh, 7z, tar, ISO 9660, ...) or a FAT12 or
FAT16 floppy image.
.
brevinor-check checks a disk for authors: missing files, boxes that leave the
screen, texts too long to be shown, markup left open and more. A sample disk,
a guide to both, comes with them.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # brevinor_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The libraries the programs are linked with come from dpkg-shlibdeps. libarchive
# is loaded only when a disk is an archive (dlopen of libarchive.so.13), which
# shlibdeps cannot see, so it is named here; CPack puts the shlibdeps result
# after it in Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
