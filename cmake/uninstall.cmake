# `make uninstall`: takes away what the last `make install` of this build put
# there, as its manifest (CMake's install_manifest.txt, kept by the Makefile as
# MANIFEST) lists it: every file, then every folder the install made, once it is
# empty. Nothing else is touched, and a folder that holds anything else stays.
# The Makefile keeps the manifest with the install's DESTDIR before each path,
# and in ROOT_FILE where that install put everything: its DESTDIR and PREFIX.
# A line of the manifest that is not an absolute path under that root, or that
# climbs with "..", is refused and named, and the others are still removed;
# the uninstall then fails, and keeps the manifest.
# Run as: cmake -DMANIFEST=FILE -DROOT_FILE=FILE -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (make install writes it)")
endif()
if(NOT EXISTS "${ROOT_FILE}")
  message(FATAL_ERROR "Nothing uninstalled: ${ROOT_FILE}, where the install put its files, "
                      "is missing (make install writes it); install again, then uninstall")
endif()
file(STRINGS "${ROOT_FILE}" root LIMIT_COUNT 1)
cmake_path(NORMAL_PATH root)
string(REGEX REPLACE "(.)/+$" "\\1" root "${root}")
if(NOT IS_ABSOLUTE "${root}")
  message(FATAL_ERROR "Nothing uninstalled: ${ROOT_FILE} names no absolute folder: ${root}")
endif()

# Whether a line of the manifest may be removed: "" if so, else why not.
function(refusal path result)
  set(why "")
  if(NOT IS_ABSOLUTE "${path}")
    set(why "not an absolute path")
  elseif(path MATCHES "(^|/)\\.\\.(/|$)")
    set(why "it climbs out with ..")
  else()
    set(normal "${path}")
    cmake_path(NORMAL_PATH normal)
    string(REGEX REPLACE "(.)/+$" "\\1" normal "${normal}")
    if(root STREQUAL "/")
      set(top "/")
    else()
      set(top "${root}/")
    endif()
    string(FIND "${normal}/" "${top}" at)
    if(NOT at EQUAL 0)
      set(why "outside ${root}, where the install put its files")
    endif()
  endif()
  set(${result} "${why}" PARENT_SCOPE)
endfunction()

file(STRINGS "${MANIFEST}" installed)
set(folders)
set(refused 0)
foreach(path ${installed})
  refusal("${path}" why)
  if(why)
    message(STATUS "Refusing ${path}: ${why}")
    math(EXPR refused "${refused} + 1")
  elseif(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    list(APPEND folders "${path}")
  elseif(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
endforeach()
# The deepest first, so that a folder's own folders are gone before it.
list(SORT folders ORDER DESCENDING)
foreach(folder ${folders})
  file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
  if(left)
    message(STATUS "Keeping ${folder}: it holds what the install did not put there")
  else()
    message(STATUS "Removing ${folder}")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
if(refused GREATER 0)
  message(FATAL_ERROR "${refused} line(s) of ${MANIFEST} refused, and left where they are; "
                      "the manifest is kept")
endif()
file(REMOVE "${MANIFEST}" "${ROOT_FILE}")
