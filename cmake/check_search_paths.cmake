# Checks that each of FILES (programs and libraries, separated by |) looks for
# the libraries it needs only in folders given relative to itself ($ORIGIN),
# never in an absolute folder of the machine that built it nor in an empty
# entry, which the dynamic loader takes for the current folder.
#   cmake -DFILES=... -DREADELF=... -P check_search_paths.cmake
cmake_minimum_required(VERSION 3.20)
string(REPLACE "|" ";" files "${FILES}")
foreach(file IN LISTS files)
  execute_process(COMMAND "${READELF}" -d "${file}"
                  OUTPUT_VARIABLE dynamic_section RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} failed on ${file}")
  endif()
  if(NOT dynamic_section MATCHES "\\((RUNPATH|RPATH)\\)[^\n]*\\[([^\n]*)\\]")
    message(FATAL_ERROR "${file} has no search path for the libraries beside it")
  endif()
  set(search_path "${CMAKE_MATCH_2}")
  # Each entry followed by a colon: a leading, doubled or trailing colon
  # shows as an entry that is empty.
  string(REPLACE ":" ";" entries "${search_path}")
  foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "^[$]ORIGIN(/.*)?$")
      message(FATAL_ERROR "${file} searches '${entry}' (in '${search_path}'); "
                          "only folders relative to $ORIGIN belong there")
    endif()
  endforeach()
endforeach()
