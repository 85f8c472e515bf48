# Runs one of the programs on a case and checks its exit status, its messages
# and the files it leaves. Called as cmake -P with:
#   PROGRAM         the program
#   ARGS            its arguments, separated by "|"; @WORK@ stands for WORK_DIR
#   WORK_DIR        a folder made afresh for the case
#   SCENARIO_FROM   optional: a scenario file copied to @WORK@/case.json ...
#   REPLACE, WITH   ... with the text REPLACE replaced by WITH (which must occur)
#   INPUT           optional: text written to @WORK@/input.txt and given as standard input
#   EXPECT_STATUS   the exit status
#   EXPECT_STDERR   optional: a regular expression standard error must match
#   EXPECT_STDOUT   optional: a regular expression standard output must match
#   ABSENT          optional: files, "|"-separated, under WORK_DIR that must not exist
#   PRESENT         optional: files that must exist
# Whatever happens, no temporary output file may be left in WORK_DIR.
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

if(DEFINED SCENARIO_FROM)
  file(READ "${SCENARIO_FROM}" _text)
  if(DEFINED REPLACE)
    string(FIND "${_text}" "${REPLACE}" _at)
    if(_at EQUAL -1)
      message(FATAL_ERROR "the case's text to replace is not in ${SCENARIO_FROM}: ${REPLACE}")
    endif()
    string(REPLACE "${REPLACE}" "${WITH}" _text "${_text}")
  endif()
  file(WRITE "${WORK_DIR}/case.json" "${_text}")
endif()

string(REPLACE "@WORK@" "${WORK_DIR}" _args "${ARGS}")
string(REPLACE "|" ";" _args "${_args}")
set(_input "")
if(DEFINED INPUT)
  string(REPLACE "|" "\n" _text "${INPUT}")
  file(WRITE "${WORK_DIR}/input.txt" "${_text}")
  set(_input INPUT_FILE "${WORK_DIR}/input.txt")
endif()
execute_process(COMMAND "${PROGRAM}" ${_args} ${_input}
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)

set(_failures "")
if(NOT "${_status}" STREQUAL "${EXPECT_STATUS}")
  string(APPEND _failures "exit status ${_status}, expected ${EXPECT_STATUS}\n")
endif()
if(DEFINED EXPECT_STDERR AND NOT _err MATCHES "${EXPECT_STDERR}")
  string(APPEND _failures "standard error does not match: ${EXPECT_STDERR}\n")
endif()
if(DEFINED EXPECT_STDOUT AND NOT _out MATCHES "${EXPECT_STDOUT}")
  string(APPEND _failures "standard output does not match: ${EXPECT_STDOUT}\n")
endif()
if(DEFINED ABSENT)
  string(REPLACE "|" ";" _absent "${ABSENT}")
  foreach(_file IN LISTS _absent)
    if(EXISTS "${WORK_DIR}/${_file}")
      string(APPEND _failures "${_file} was written\n")
    endif()
  endforeach()
endif()
if(DEFINED PRESENT)
  string(REPLACE "|" ";" _present "${PRESENT}")
  foreach(_file IN LISTS _present)
    if(NOT EXISTS "${WORK_DIR}/${_file}")
      string(APPEND _failures "${_file} was not written\n")
    endif()
  endforeach()
endif()
file(GLOB_RECURSE _leftovers "${WORK_DIR}/*.tmp-*")
if(_leftovers)
  string(APPEND _failures "temporary files left: ${_leftovers}\n")
endif()

if(_failures)
  message(FATAL_ERROR "${_failures}--- standard output:\n${_out}--- standard error:\n${_err}")
endif()
