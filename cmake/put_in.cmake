# cmake -DIN=FILE -DOUT=FILE -DPARTS=FOLDER [-DNAME=VALUE]... -P put_in.cmake
# IN with each @NAME@ put in, as configure_file does with @ONLY: the values
# given, and the text of each file in PARTS for the @NAME@ of its file name
# (parts made at build time, such as brevinor-export's option list).
file(GLOB parts "${PARTS}/*")
foreach(part ${parts})
  get_filename_component(name "${part}" NAME)
  file(READ "${part}" text)
  string(REGEX REPLACE "\n$" "" ${name} "${text}")
endforeach()
configure_file("${IN}" "${OUT}" @ONLY)
