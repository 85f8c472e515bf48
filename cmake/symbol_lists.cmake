# Fails with `message` unless the ;-lists `found` and `wanted` hold the same
# names, in any order.
function(expect_same_symbols found wanted message)
  set(wanted ${wanted})  # a list passed on a command line keeps its escaped separators
  list(SORT found)
  list(SORT wanted)
  if(NOT found STREQUAL wanted)
    message(FATAL_ERROR "${message}: [${found}]; only [${wanted}] may be there")
  endif()
endfunction()
