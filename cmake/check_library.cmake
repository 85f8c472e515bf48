# Checks a built library as a host sees it: its dynamic symbol table defines
# exactly the names in EXPECTED (a ;-list), and nothing of its own runs when it
# loads (the one start-up entry allowed is the toolchain's frame_dummy).
# A sanitized build adds start-up entries of its own: SANITIZED=ON skips that
# part.
#   cmake -DLIBRARY=... -DEXPECTED=... -DNM=... -DREADELF=... [-DSANITIZED=ON] -P check_library.cmake
execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
                OUTPUT_VARIABLE dynamic_symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" found "${dynamic_symbols}")
string(REPLACE "\n" "" found "${found}")
include(${CMAKE_CURRENT_LIST_DIR}/symbol_lists.cmake)
expect_same_symbols("${found}" "${EXPECTED}" "${LIBRARY} exports")

if(SANITIZED)
  return()
endif()
execute_process(COMMAND "${READELF}" -d "${LIBRARY}"
                OUTPUT_VARIABLE dynamic_section RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${LIBRARY}")
endif()
if(dynamic_section MATCHES "\\(INIT_ARRAYSZ\\)[ ]+([0-9]+)")
  if(CMAKE_MATCH_1 GREATER 8)
    message(FATAL_ERROR "${LIBRARY} runs ${CMAKE_MATCH_1} bytes of start-up entries; "
                        "a static constructor crept in")
  endif()
endif()
execute_process(COMMAND "${NM}" "${LIBRARY}" OUTPUT_VARIABLE all_symbols)
if(all_symbols MATCHES "_GLOBAL__sub_I_[^\n]*")
  message(FATAL_ERROR "${LIBRARY} has a static constructor: ${CMAKE_MATCH_0}")
endif()
