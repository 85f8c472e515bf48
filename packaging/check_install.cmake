# Installs the build into a fresh prefix and uses it from outside: the
# consumer project through find_package and through pkg-config, the installed
# programs and the installed Python package, none of them told where the
# libraries are. Called as cmake -P with BUILD_DIR, PREFIX, CONSUMER_SOURCE,
# CONSUMER_BUILD, GENERATOR, C_COMPILER, LIBDIR, BINDIR, PYTHONDIR, PYTHON,
# EXAMPLE, READELF (may be empty or NOTFOUND).
cmake_minimum_required(VERSION 3.20)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _status EQUAL 0)
    list(JOIN ARGN " " _command)
    message(FATAL_ERROR "failed (${_status}): ${_command}\n${_out}\n${_err}")
  endif()
  set(run_output "${_out}" PARENT_SCOPE)
endfunction()

function(expect_match text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${what} does not match ${pattern}:\n${text}")
  endif()
endfunction()

file(REMOVE_RECURSE "${PREFIX}" "${CONSUMER_BUILD}")
run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}")

foreach(_file
    "${LIBDIR}/libpropsim.so.1" "${LIBDIR}/libpropsim.so" "${LIBDIR}/libzipstats.so.1"
    "include/propsim.h" "include/zipstats.h" "${BINDIR}/propsim" "${BINDIR}/zipstats"
    "${LIBDIR}/cmake/propsim/propsimConfig.cmake" "${LIBDIR}/cmake/propsim/propsimConfigVersion.cmake"
    "${LIBDIR}/cmake/zipstats/zipstatsConfig.cmake" "${LIBDIR}/pkgconfig/propsim.pc"
    "${LIBDIR}/pkgconfig/zipstats.pc" "${PYTHONDIR}/propsim/__init__.py"
    "${LIBDIR}/propsim/libpropsim_serve.so" "${LIBDIR}/propsim/libpropsim_workbook.so")
  if(NOT EXISTS "${PREFIX}/${_file}")
    message(FATAL_ERROR "not installed: ${_file}")
  endif()
endforeach()
if(READELF)
  foreach(_library propsim zipstats)
    run(${READELF} -d "${PREFIX}/${LIBDIR}/lib${_library}.so")
    expect_match("${run_output}" "SONAME\\)[^\n]*\\[lib${_library}\\.so\\.1\\]" "lib${_library}'s dynamic section")
  endforeach()
endif()

# Nothing may find the libraries except through the installed tree.
unset(ENV{LD_LIBRARY_PATH})
unset(ENV{PROPSIM_LIBRARY})
unset(ENV{PROPSIM_TOOLS_LIBRARY})
unset(ENV{ZIPSTATS_LIBRARY})
set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
run(${CMAKE_COMMAND} -S "${CONSUMER_SOURCE}" -B "${CONSUMER_BUILD}" -G "${GENERATOR}"
    "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_PREFIX_PATH=${PREFIX}")
run(${CMAKE_COMMAND} --build "${CONSUMER_BUILD}")
foreach(_consumer consumer consumer_pkgconfig)
  run("${CONSUMER_BUILD}/${_consumer}")
  expect_match("${run_output}" "^consumer: propsim [0-9.]+, mean IRR after tax -?[0-9.]+; zipstats 94027 amount_1 200001\n$"
               ${_consumer})
endforeach()

run("${PREFIX}/${BINDIR}/propsim" run "${EXAMPLE}" --seed 1)
expect_match("${run_output}" "seed 1 .*npv_after_tax" "the installed propsim")
# The installed program loads its serve module: an address it cannot listen
# on is reported by the module's own server code.
execute_process(COMMAND "${PREFIX}/${BINDIR}/propsim" serve --host 256.256.256.256 --port 0
                RESULT_VARIABLE _status ERROR_VARIABLE _err OUTPUT_QUIET TIMEOUT 60)
expect_match("${_status}:${_err}" "^1:propsim: cannot listen on 256.256.256.256" "the installed propsim serve")
# Without the module, serve says what is missing; the other commands run.
set(_module "${PREFIX}/${LIBDIR}/propsim/libpropsim_serve.so")
file(RENAME "${_module}" "${_module}.away")
execute_process(COMMAND "${PREFIX}/${BINDIR}/propsim" serve --port 0
                RESULT_VARIABLE _status ERROR_VARIABLE _err OUTPUT_QUIET TIMEOUT 60)
file(RENAME "${_module}.away" "${_module}")
expect_match("${_status}:${_err}" "^1:propsim: serve: cannot load [^\n]*libpropsim_serve.so: "
             "propsim serve without its module")
# The installed program loads its workbook module to write a workbook, and
# without it says what is missing.
run("${PREFIX}/${BINDIR}/propsim" proforma "${EXAMPLE}" --xlsx -)
expect_match("${run_output}" "^PK" "the installed propsim proforma --xlsx")
set(_module "${PREFIX}/${LIBDIR}/propsim/libpropsim_workbook.so")
file(RENAME "${_module}" "${_module}.away")
execute_process(COMMAND "${PREFIX}/${BINDIR}/propsim" proforma "${EXAMPLE}" --xlsx -
                RESULT_VARIABLE _status ERROR_VARIABLE _err OUTPUT_QUIET TIMEOUT 60)
file(RENAME "${_module}.away" "${_module}")
expect_match("${_status}:${_err}" "^1:propsim: --xlsx: cannot load [^\n]*libpropsim_workbook.so: "
             "propsim proforma --xlsx without its module")
run("${PREFIX}/${BINDIR}/zipstats" 00601)
expect_match("${run_output}" "^00601\n  amount_1 +9888\n" "the installed zipstats")

if(PYTHON)
  set(ENV{PYTHONPATH} "${PREFIX}/${PYTHONDIR}")
  # No ";" and no "[" in the code: either would break CMake's argument list.
  run(${PYTHON} -B -c "from propsim import load_scenario, lookup, version
print(version(), lookup('00601').get('amount_1'), load_scenario('${EXAMPLE}').name)")
  expect_match("${run_output}" "^[0-9]+\\.[0-9]+\\.[0-9]+ 9888\\.0 [A-Za-z]" "the installed Python package")
endif()
