# Fails when a source of one layer of the programs includes a header of a
# layer it does not reach through the links between the layers' targets, or
# when those links make a cycle. Run with cmake -P:
#   -DROOT=<folder of the layers> -DLAYERS=<a,b,...>
#   -DARROWS=<upper>lower,...> (each link of a layer's target to another's)
# A layer is the folder ROOT/<layer>; its tests/ folder, which may use any
# layer, is not read. Headers are named by file name alone (each target
# exports its folder), so a name must belong to one layer only.
cmake_minimum_required(VERSION 3.20)
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
string(REPLACE "," ";" _layers "${LAYERS}")
string(REPLACE "," ";" _arrows "${ARROWS}")
set(_problems)

foreach(_layer IN LISTS _layers)
  file(GLOB_RECURSE _files RELATIVE "${ROOT}" "${ROOT}/${_layer}/*.h" "${ROOT}/${_layer}/*.cpp")
  list(FILTER _files EXCLUDE REGEX "(^|/)tests/")
  set(_sources_${_layer} ${_files})
  foreach(_file IN LISTS _files)
    if(_file MATCHES "\\.h$")
      get_filename_component(_name "${_file}" NAME)
      if(DEFINED _layer_of_${_name})
        list(APPEND _problems "${_name} is a header of both ${_layer_of_${_name}} and ${_layer}")
      endif()
      set(_layer_of_${_name} ${_layer})
    endif()
  endforeach()
  set(_below_${_layer})
endforeach()

foreach(_arrow IN LISTS _arrows)
  string(REPLACE ">" ";" _pair "${_arrow}")
  list(GET _pair 0 _upper)
  list(GET _pair 1 _lower)
  list(APPEND _below_${_upper} ${_lower})
endforeach()

# Every layer a layer reaches, directly or through others.
foreach(_layer IN LISTS _layers)
  set(_reached)
  set(_pending ${_below_${_layer}})
  while(_pending)
    list(POP_FRONT _pending _next)
    if(NOT _next IN_LIST _reached)
      list(APPEND _reached ${_next})
      list(APPEND _pending ${_below_${_next}})
    endif()
  endwhile()
  if(_layer IN_LIST _reached)
    list(APPEND _problems "the links between the layers make a cycle through ${_layer}")
  endif()
  set(_reach_${_layer} ${_reached})
endforeach()

foreach(_layer IN LISTS _layers)
  foreach(_file IN LISTS _sources_${_layer})
    file(STRINGS "${ROOT}/${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(_line IN LISTS _includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _name "${_line}")
      if(NOT DEFINED _layer_of_${_name})
        continue()  # a header of the libraries or of a package
      endif()
      set(_owner ${_layer_of_${_name}})
      if(NOT _owner STREQUAL _layer AND NOT _owner IN_LIST _reach_${_layer})
        list(JOIN _reach_${_layer} ", " _reach_text)
        if(NOT _reach_text)
          set(_reach_text "no other layer")
        endif()
        list(APPEND _problems
             "${_file} includes ${_name} of ${_owner}, a layer above it or beside it (${_layer} uses: ${_reach_text})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_problems)
  list(JOIN _problems "\n  " _text)
  message(FATAL_ERROR "includes against the layers:\n  ${_text}")
endif()
