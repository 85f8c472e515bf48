# Checks that FILE (a program or library) needs none of the shared libraries
# in REFUSED (names without version, separated by |), as its dynamic section
# lists them: a program links only what it uses.
#   cmake -DFILE=... -DREFUSED=libpropsim.so|... -DREADELF=... -P check_needed_libraries.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND "${READELF}" -d "${FILE}" OUTPUT_VARIABLE dynamic_section
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${FILE}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed_lines "${dynamic_section}")
if(NOT needed_lines)
  message(FATAL_ERROR "${FILE} lists no library it needs; is it a dynamic executable?")
endif()
string(REPLACE "|" ";" refused "${REFUSED}")
foreach(line IN LISTS needed_lines)
  string(REGEX REPLACE "^.*\\[([^]]*)\\]$" "\\1" library "${line}")
  string(REGEX REPLACE "\\.so(\\.[0-9]+)*$" ".so" unversioned "${library}")
  if(unversioned IN_LIST refused)
    message(FATAL_ERROR "${FILE} needs ${library}, which it should not link")
  endif()
endforeach()
