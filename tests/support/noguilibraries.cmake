# Fails when PROGRAM loads a Qt library for windows: the console programs
# (tavimo-setup, tavimo-encode) must start on machines without a display and
# without Qt's GUI libraries. ldd lists what the program loads, directly and
# through the libraries it needs.
#   cmake -DPROGRAM=path/to/program -P noguilibraries.cmake
if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "no program at '${PROGRAM}'")
endif()
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE loaded RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT loaded MATCHES "libc\\.so")
  message(FATAL_ERROR "ldd could not list the libraries of ${PROGRAM}:\n${loaded}")
endif()
string(REGEX MATCHALL "libQt6(Gui|Widgets|PrintSupport|OpenGL|XcbQpa)[^ \t\n]*" gui "${loaded}")
if(gui)
  list(REMOVE_DUPLICATES gui)
  message(FATAL_ERROR "${PROGRAM} loads Qt's GUI libraries: ${gui}")
endif()
message(STATUS "${PROGRAM}: no Qt GUI library")
