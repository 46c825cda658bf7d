# Applies Debian's patches of libarchive to its original source, in the order
# of their series: the security fixes Debian 12 carries for 3.6.2. Run as
# libarchive's patch step, in its source folder:
#   cmake -DPATCHES=debian.tar.xz -DSHA256=... -DURL=... -P debian_patches.cmake
# The tarball is fetched when it is missing and checked against its SHA-256
# (from Debian's Sources index) before anything of it is read; a patch that
# does not apply as it stands stops the build.
foreach(setting PATCHES SHA256 URL)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "debian_patches.cmake: ${setting} is not given")
  endif()
endforeach()
file(DOWNLOAD ${URL} ${PATCHES} EXPECTED_HASH SHA256=${SHA256} STATUS fetched)
list(GET fetched 0 code)
if(NOT code EQUAL 0)
  list(GET fetched 1 why)
  message(FATAL_ERROR "debian_patches.cmake: ${URL}: ${why}")
endif()
get_filename_component(downloads ${PATCHES} DIRECTORY)
set(unpacked ${downloads}/debian-patches)
file(REMOVE_RECURSE ${unpacked})
file(ARCHIVE_EXTRACT INPUT ${PATCHES} DESTINATION ${unpacked})
file(STRINGS ${unpacked}/debian/patches/series series REGEX "^[^#]")
find_program(PATCH patch REQUIRED)
foreach(name IN LISTS series)
  string(STRIP "${name}" name)
  execute_process(COMMAND ${PATCH} -p1 --forward --batch --no-backup-if-mismatch --fuzz=0
                  -i ${unpacked}/debian/patches/${name}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR "debian_patches.cmake: ${name} does not apply:\n${said}")
  endif()
endforeach()
list(LENGTH series count)
message(STATUS "libarchive: ${count} of Debian's patches applied")
