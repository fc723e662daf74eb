# libFuzzer targets, for clang only:
#   cmake -DCMAKE_CXX_COMPILER=clang++ -DTAVIMO_FUZZ=ON ...
# A fuzzer is a program of its own: its entry point and the sources of the
# code it drives, all compiled instrumented into it. The libraries that the
# programs link are never changed by this option.
option(TAVIMO_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(TAVIMO_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TAVIMO_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
endif()

set(TAVIMO_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer -g)

# tavimo_add_fuzzer(NAME SOURCES file... FROM library...)
# Builds NAME from SOURCES and the C++ sources of the FROM libraries, with
# their include folders, defining TAVIMO_LIBFUZZER. Does nothing unless
# TAVIMO_FUZZ is on.
function(tavimo_add_fuzzer name)
  if(NOT TAVIMO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(FUZZ "" "" "SOURCES;FROM" ${ARGN})
  set(_sources ${FUZZ_SOURCES})
  add_executable(${name})
  foreach(lib IN LISTS FUZZ_FROM)
    get_target_property(_dir ${lib} SOURCE_DIR)
    get_target_property(_lib_sources ${lib} SOURCES)
    foreach(src IN LISTS _lib_sources)
      if(src MATCHES "[.]cpp$")
        if(NOT IS_ABSOLUTE "${src}")
          set(src ${_dir}/${src})
        endif()
        list(APPEND _sources ${src})
      endif()
    endforeach()
    target_include_directories(${name} PRIVATE
      $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>
      $<TARGET_PROPERTY:${lib},INCLUDE_DIRECTORIES>)
  endforeach()
  target_sources(${name} PRIVATE ${_sources})
  target_compile_definitions(${name} PRIVATE TAVIMO_LIBFUZZER)
  target_compile_options(${name} PRIVATE ${TAVIMO_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE ${TAVIMO_FUZZ_FLAGS})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()
