# propsim serve through a real HTTP client, and its page in headless Chromium
# (Debian's /usr/bin/python3 with python3-selenium, chromium, chromium-driver).
# The page test saves a screenshot of the results as page-screenshot.png here.
find_program(DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(DEBIAN_PYTHON)
  set(_serve_env "PROPSIM_PROGRAM=$<TARGET_FILE:propsim_cli>"
                 "PROPSIM_EXAMPLES=${PROJECT_SOURCE_DIR}/examples"
                 "PROPSIM_SCREENSHOT=${CMAKE_CURRENT_BINARY_DIR}/page-screenshot.png")
  foreach(_test IN ITEMS serve_api serve_hostile serve_page)
    add_test(NAME tools_${_test} COMMAND ${DEBIAN_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/${_test}_test.py)
    set_tests_properties(tools_${_test} PROPERTIES ENVIRONMENT "${_serve_env}" TIMEOUT 300
                         LABELS "tools;server")
  endforeach()
  set_tests_properties(tools_serve_page PROPERTIES LABELS "tools;server;browser")
endif()

# The server's own parts: the request reader, the header checks, escaping
# and compression, and the gate of simulations (under the thread sanitizer
# too: the label matches -L concurrency, -L server and -L tools).
add_executable(serve_tests http_request_test.cpp request_checks_test.cpp server_text_test.cpp
                           simulation_gate_test.cpp)
target_link_libraries(serve_tests PRIVATE propsim_server GTest::gtest_main ZLIB::ZLIB)
gtest_discover_tests(serve_tests NO_PRETTY_VALUES PROPERTIES LABELS tools-server-concurrency
                     DISCOVERY_TIMEOUT 60)
