# libarchive for the browser build, with the two compressors it unpacks with
# itself: zlib (zip's Deflate, gzip) and liblzma (7z, xz, lzma). Each is
# Debian 12's original source tarball, fetched from Debian's mirror into
# build-web/downloads and checked against the SHA-256 that Debian's Sources
# index gives for it before it is unpacked (libarchive's with the patches of
# Debian's latest security update, checked the same way); then built with emcc as static
# libraries, configured small: no encryption, no XML, no ACLs or extended
# attributes, none of libarchive's own programs. iconv is musl's.
#
# Defines the imported library brevinor_archive (libarchive, liblzma, zlib)
# with libarchive's headers.
include(ExternalProject)

set(DEBIAN_POOL http://deb.debian.org/debian/pool/main)
set(ARCHIVE_DOWNLOADS ${CMAKE_BINARY_DIR}/downloads)
set(ARCHIVE_PREFIX ${CMAKE_BINARY_DIR}/archive-libraries)
set(ARCHIVE_CMAKE_ARGS
  -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
  -DCMAKE_BUILD_TYPE=MinSizeRel
  -DCMAKE_INSTALL_PREFIX=${ARCHIVE_PREFIX}
  -DCMAKE_INSTALL_LIBDIR=lib
  -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
  -DBUILD_SHARED_LIBS=OFF
  "-DCMAKE_C_FLAGS=-ffile-prefix-map=${CMAKE_BINARY_DIR}/=")

ExternalProject_Add(zlib_web
  URL ${DEBIAN_POOL}/z/zlib/zlib_1.2.13.dfsg.orig.tar.bz2
  URL_HASH SHA256=71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1
  DOWNLOAD_DIR ${ARCHIVE_DOWNLOADS}
  DOWNLOAD_EXTRACT_TIMESTAMP ON
  PREFIX ${CMAKE_BINARY_DIR}/zlib
  # Built by a CMakeLists of ours (zlib/) from the tarball's sources.
  CONFIGURE_COMMAND ${CMAKE_COMMAND} ${ARCHIVE_CMAKE_ARGS} -DZLIB_SOURCE=<SOURCE_DIR>
                    -G ${CMAKE_GENERATOR} -S ${CMAKE_CURRENT_LIST_DIR}/zlib -B <BINARY_DIR>
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
  INSTALL_COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR>
  BUILD_BYPRODUCTS ${ARCHIVE_PREFIX}/lib/libz.a)

ExternalProject_Add(lzma_web
  URL ${DEBIAN_POOL}/x/xz-utils/xz-utils_5.4.1.orig.tar.xz
  URL_HASH SHA256=5d9827aa1875b21c288f78864bb26d2650b436ea8d2cad364e4921eb6266a5a5
  DOWNLOAD_DIR ${ARCHIVE_DOWNLOADS}
  DOWNLOAD_EXTRACT_TIMESTAMP ON
  PREFIX ${CMAKE_BINARY_DIR}/xz
  # emcc's wasm is little-endian, which xz's CMakeLists cannot find out by
  # reading a compiled object; its programs are not built, nor their links.
  CMAKE_ARGS ${ARCHIVE_CMAKE_ARGS} -DCMAKE_C_BYTE_ORDER=LITTLE_ENDIAN
    -DCREATE_XZ_SYMLINKS=OFF -DCREATE_LZMA_SYMLINKS=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target liblzma
  INSTALL_COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR> --component liblzma_Development
  BUILD_BYPRODUCTS ${ARCHIVE_PREFIX}/lib/liblzma.a)

ExternalProject_Add(libarchive_web
  URL ${DEBIAN_POOL}/liba/libarchive/libarchive_3.6.2.orig.tar.xz
  URL_HASH SHA256=9e2c1b80d5fbe59b61308fdfab6c79b5021d7ff4ff2489fb12daf0a96a83551d
  DOWNLOAD_DIR ${ARCHIVE_DOWNLOADS}
  DOWNLOAD_EXTRACT_TIMESTAMP ON
  PREFIX ${CMAKE_BINARY_DIR}/libarchive
  DEPENDS zlib_web lzma_web
  # With Debian's patches: the security fixes its libarchive 3.6.2 carries.
  PATCH_COMMAND ${CMAKE_COMMAND}
    -DURL=http://deb.debian.org/debian-security/pool/updates/main/liba/libarchive/libarchive_3.6.2-1+deb12u5.debian.tar.xz
    -DSHA256=5b32794076e9b0d8cd74fd2c453340b72c6362188f40fa1aac96304cb5683315
    -DPATCHES=${ARCHIVE_DOWNLOADS}/libarchive_3.6.2-1+deb12u5.debian.tar.xz
    -P ${CMAKE_CURRENT_LIST_DIR}/debian_patches.cmake
  # Its shared and static libraries are both libarchive.a under emcc, which
  # Ninja refuses and make does not mind: make builds the one wanted.
  CMAKE_GENERATOR "Unix Makefiles"
  CMAKE_ARGS ${ARCHIVE_CMAKE_ARGS}
    -DENABLE_ZLIB=ON -DZLIB_INCLUDE_DIR=${ARCHIVE_PREFIX}/include
    -DZLIB_LIBRARY=${ARCHIVE_PREFIX}/lib/libz.a
    -DENABLE_LZMA=ON -DLIBLZMA_INCLUDE_DIR=${ARCHIVE_PREFIX}/include
    -DLIBLZMA_LIBRARY=${ARCHIVE_PREFIX}/lib/liblzma.a
    -DENABLE_ICONV=ON
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF
    -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_ZSTD=OFF -DENABLE_BZip2=OFF
    -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_LIBGCC=OFF
    -DENABLE_XATTR=OFF -DENABLE_ACL=OFF
    -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF -DENABLE_INSTALL=OFF
    -DENABLE_WERROR=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target archive_static -j 3
  INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${ARCHIVE_PREFIX}/include
  COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/libarchive/libarchive.a ${ARCHIVE_PREFIX}/lib/libarchive.a
  COMMAND ${CMAKE_COMMAND} -E copy <SOURCE_DIR>/libarchive/archive.h
          <SOURCE_DIR>/libarchive/archive_entry.h ${ARCHIVE_PREFIX}/include
  BUILD_BYPRODUCTS ${ARCHIVE_PREFIX}/lib/libarchive.a)

file(MAKE_DIRECTORY ${ARCHIVE_PREFIX}/include)
add_library(brevinor_archive INTERFACE)
add_dependencies(brevinor_archive libarchive_web)
target_include_directories(brevinor_archive INTERFACE ${ARCHIVE_PREFIX}/include)
target_link_libraries(brevinor_archive INTERFACE ${ARCHIVE_PREFIX}/lib/libarchive.a
  ${ARCHIVE_PREFIX}/lib/liblzma.a ${ARCHIVE_PREFIX}/lib/libz.a)
