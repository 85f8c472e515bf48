# Checks that compiled objects define exactly the global functions in EXPECTED
# (a ;-list of mangled names): an object compiled for a wider instruction set
# than the library's baseline must not define an inline function that the
# linker could pick for callers elsewhere.
#   cmake -DOBJECTS=... -DEXPECTED=... -DNM=... -P check_object_symbols.cmake
set(found "")
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND "${NM}" --defined-only --extern-only --format=posix "${object}"
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  # Code only: data such as the unwinder's reference to the personality
  # routine (DW.ref.__gxx_personality_v0) runs nothing.
  string(REGEX MATCHALL "[^ \n]+ [TWi] [^\n]*\n" rows "${symbols}")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE " .*" "" name "${row}")
    list(APPEND found "${name}")
  endforeach()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/symbol_lists.cmake)
expect_same_symbols("${found}" "${EXPECTED}" "the objects define")
