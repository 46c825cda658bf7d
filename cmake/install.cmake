# What `cmake --install` puts where, and the Debian package `make package`
# builds from it (CPack, only in a build without sanitizers or fuzzing).
include(GNUInstallDirs)

# Directories the install makes are rwxr-xr-x whatever the umask, as a package's must be.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Where the sample disk is installed, which the programs name in their hints.
set(BREVINOR_SAMPLE_DISK ${CMAKE_INSTALL_FULL_DATADIR}/brevinor/sample-disk)
target_compile_definitions(brevinor_core PUBLIC BREVINOR_SAMPLE_DISK="${BREVINOR_SAMPLE_DISK}")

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

# The first step of every install: the folders it is about to make under its
# prefix (the prefix included) are noted in the install manifest beside the
# files, so that `make uninstall` takes away those folders and no folder that
# was there before. Folders above the prefix that it makes are not noted: the
# uninstall touches nothing outside the prefix.
set(BREVINOR_INSTALL_FOLDERS ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1
    ${CMAKE_INSTALL_MANDIR}/man5 ${CMAKE_INSTALL_DATADIR}/brevinor/sample-disk
    ${CMAKE_INSTALL_DATADIR}/brevinor/program
    ${CMAKE_INSTALL_DOCDIR}/pictures ${BREVINOR_COMPLETIONS_DIR})
# Like the files, they are noted without DESTDIR.
install(CODE "
  set(made)
  string(REGEX REPLACE \"(.)/+$\" \"\\\\1\" top \"\${CMAKE_INSTALL_PREFIX}\")
  foreach(folder ${BREVINOR_INSTALL_FOLDERS})
    set(path \"\${top}/\${folder}\")
    while(NOT EXISTS \"\$ENV{DESTDIR}\${path}\" AND NOT path STREQUAL \"/\")
      list(APPEND made \"\${path}\")
      if(path STREQUAL top)
        break()
      endif()
      get_filename_component(path \"\${path}\" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES made)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \${made})
")

install(TARGETS brevinor brevinor-check brevinor-shot brevinor-export
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages: the version and the paths put in from the project, then compressed
# as Debian and most systems keep them (gzip -9, without name or time, so that a
# rebuild gives the same bytes). The build's copies, for `man -l build/man/...`,
# name the paths of this build's prefix; the installed ones are made again at
# install time (scripts/installed_docs.py), with the prefix the install is given,
# so that `cmake --install --prefix` and the package name where they really are.
set(BREVINOR_MAN_PAGES brevinor.1 brevinor-check.1 brevinor-shot.1 brevinor-export.1
    brevinor-disk.5)
set(BREVINOR_DOCS ${CMAKE_INSTALL_FULL_DOCDIR})

# What the man page and the bash completion take from brevinor-export's table of
# options, made at build time: its OPTIONS items (@BREVINOR_EXPORT_OPTIONS@) and
# the words it completes (@BREVINOR_EXPORT_WORDS@), a file each, named so.
set(BREVINOR_PARTS ${CMAKE_BINARY_DIR}/generated/parts)
add_custom_command(
  OUTPUT ${BREVINOR_PARTS}/BREVINOR_EXPORT_OPTIONS ${BREVINOR_PARTS}/BREVINOR_EXPORT_WORDS
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BREVINOR_PARTS}
  COMMAND brevinor-export-options manual ${BREVINOR_PARTS}/BREVINOR_EXPORT_OPTIONS
  COMMAND brevinor-export-options words ${BREVINOR_PARTS}/BREVINOR_EXPORT_WORDS
  DEPENDS brevinor-export-options
  COMMENT "Writing brevinor-export's options for its man page and completion")
set(BREVINOR_PART_FILES ${BREVINOR_PARTS}/BREVINOR_EXPORT_OPTIONS ${BREVINOR_PARTS}/BREVINOR_EXPORT_WORDS)
# A source file with its @NAME@s put in (cmake/put_in.cmake), at build time.
function(brevinor_put_in source made)
  add_custom_command(OUTPUT ${made}
    COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${made} -DPARTS=${BREVINOR_PARTS}
            -DPROJECT_VERSION=${PROJECT_VERSION} -DBREVINOR_SAMPLE_DISK=${BREVINOR_SAMPLE_DISK}
            -DBREVINOR_PROGRAM_FILES=${BREVINOR_PROGRAM_FILES} -DBREVINOR_DOCS=${BREVINOR_DOCS} -P ${CMAKE_SOURCE_DIR}/cmake/put_in.cmake
    DEPENDS ${source} ${BREVINOR_PART_FILES} ${CMAKE_SOURCE_DIR}/cmake/put_in.cmake
    VERBATIM
    COMMENT "Putting the build's values into ${made}")
endfunction()

set(compressed_man_pages)
foreach(page ${BREVINOR_MAN_PAGES})
  brevinor_put_in(${CMAKE_SOURCE_DIR}/docs/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND gzip -9 -n -k -f ${page}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
    COMMENT "Compressing the man page ${page}")
  list(APPEND compressed_man_pages ${CMAKE_BINARY_DIR}/man/${page}.gz)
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
# The completion of the four programs, brevinor-export's words put in.
brevinor_put_in(${CMAKE_SOURCE_DIR}/packaging/brevinor.bash
                ${CMAKE_BINARY_DIR}/packaging/brevinor.bash)
add_custom_target(brevinor_installed_docs ALL
  DEPENDS ${compressed_man_pages} ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          ${CMAKE_BINARY_DIR}/packaging/brevinor.bash)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/disk/ DESTINATION ${CMAKE_INSTALL_DATADIR}/brevinor/sample-disk)
# The program built for a web browser, which brevinor-export --program copies
# into a site: every install holds it, so that the option works wherever the
# export is installed; `make install` and `make package` build it first (make web).
install(CODE "
  foreach(name brevinor.js brevinor.wasm index.html)
    if(NOT EXISTS \"${BREVINOR_WEB_PROGRAM}/\${name}\")
      message(FATAL_ERROR \"${BREVINOR_WEB_PROGRAM}/\${name} is missing: make web builds the \"
                          \"program for a web browser, which the install holds\")
    endif()
  endforeach()
")
install(DIRECTORY ${BREVINOR_WEB_PROGRAM}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/brevinor/program)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The pictures the README and the guide show, beside them: every picture of
# the three folders (scripts/installed_docs.py links them so), in one folder, so
# no two may share a name.
file(GLOB BREVINOR_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/pictures/*.png
     ${CMAKE_SOURCE_DIR}/docs/export/*.png ${CMAKE_SOURCE_DIR}/docs/program/*.png)
set(picture_names)
foreach(picture ${BREVINOR_PICTURES})
  get_filename_component(name ${picture} NAME)
  if(name IN_LIST picture_names)
    message(FATAL_ERROR "two pictures of docs/ are named ${name}: they would be installed "
                        "as one")
  endif()
  list(APPEND picture_names ${name})
endforeach()
install(FILES ${BREVINOR_PICTURES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/pictures)

# The man pages, the README and the guide with the install's own paths: made in
# the build folder when the install runs, then installed as any file is (so
# DESTDIR and the install manifest take them in).
install(CODE "
  set(made \"${CMAKE_BINARY_DIR}/installed-docs\")
  execute_process(COMMAND \"${Python3_EXECUTABLE}\" \"${CMAKE_SOURCE_DIR}/scripts/installed_docs.py\"
                          \"${CMAKE_SOURCE_DIR}\" \"\${made}\" \"\${CMAKE_INSTALL_PREFIX}\"
                          ${CMAKE_INSTALL_DATADIR} ${CMAKE_INSTALL_DOCDIR}
                          ${PROJECT_VERSION} \"${BREVINOR_PARTS}\"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR \"scripts/installed_docs.py failed: \${failed}\")
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\" TYPE FILE
       FILES \"\${made}/brevinor.1.gz\" \"\${made}/brevinor-check.1.gz\"
             \"\${made}/brevinor-shot.1.gz\" \"\${made}/brevinor-export.1.gz\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man5\" TYPE FILE
       FILES \"\${made}/brevinor-disk.5.gz\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\" TYPE FILE
       FILES \"\${made}/README.md\" \"\${made}/authoring.md\")
")

# One completion script for the four programs, under each one's name, as
# bash-completion loads a program's completion when it is first completed.
foreach(program brevinor brevinor-check brevinor-shot brevinor-export)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/brevinor.bash DESTINATION ${BREVINOR_COMPLETIONS_DIR} RENAME ${program})
endforeach()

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
A disk is a folder, an archive (zip, lzh, 7z, tar, ISO 9660, ...) or a FAT
disk image (FAT12, FAT16 or FAT32), such as a floppy image.
.
brevinor-check checks a disk for authors: missing files, boxes that leave the
screen, texts too long to be shown, markup left open and more. brevinor-shot
makes pictures of the screens (PNG, SVG, HTML, text) from a script of keys, and
brevinor-export writes a disk as a static web site. A sample disk, a guide to
brevinor and to writing a disk, comes with them.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # brevinor_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install runs with the prefix /usr and the package's tree as DESTDIR, so the
# man pages and docs made at install time name /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
# The libraries the programs are linked with come from dpkg-shlibdeps. libarchive
# is loaded only when a disk is an archive (dlopen of libarchive.so.13), which
# shlibdeps cannot see, so it is named here; CPack puts the shlibdeps result
# after it in Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
