# `make uninstall`: takes away what the last `make install` of this build put
# there, as its manifest (CMake's install_manifest.txt, kept by the Makefile as
# MANIFEST) lists it: every file, then every folder the install made, once it is
# empty. Nothing else is touched, and a folder that holds anything else stays.
# The Makefile keeps the manifest with the install's DESTDIR before each path.
# Run as: cmake -DMANIFEST=FILE -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (make install writes it)")
endif()
file(STRINGS "${MANIFEST}" installed)
set(folders)
foreach(path ${installed})
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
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
file(REMOVE "${MANIFEST}")
