# Checks the built library as a host sees it: census_lookup is its one export,
# and nothing of its own runs when it loads (the one entry allowed in
# .init_array is the toolchain's frame_dummy).
#   cmake -DLIBRARY=... -DNM=... -DREADELF=... -P check_library_symbols.cmake
execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
                OUTPUT_VARIABLE dynamic_symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" names "${dynamic_symbols}")
string(REPLACE "\n" "" names "${names}")
if(NOT names STREQUAL "census_lookup")
  message(FATAL_ERROR "${LIBRARY} exports [${names}]; only census_lookup may leave it")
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
