# Runs the database-files check on the objects of a fixture and compares what it refuses with
# the lines of REFUSED (its "#" lines and blank lines aside): each line of the one must be in
# the other. The list's path is written "allowed.txt", the object named at a line's end left out.
# Usage: cmake -DCHECK=... -DOBJECTS=... -DALLOWED=... -DREFUSED=... -P refused.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CHECK} ${OBJECTS} ${ALLOWED}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 1)
  message(FATAL_ERROR "the check ended with ${result}, not 1")
endif()

string(REPLACE "${ALLOWED}" "allowed.txt" output "${output}")
string(REGEX REPLACE ", in [^\n]*" "" output "${output}")
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" refused "${output}")
list(FILTER refused INCLUDE REGEX " -- ")

file(STRINGS ${REFUSED} expected)
list(FILTER expected EXCLUDE REGEX "^(#|$)")

set(wrong "")
foreach(line IN LISTS expected)
  if(NOT line IN_LIST refused)
    string(APPEND wrong "\n  not refused: ${line}")
  endif()
endforeach()
foreach(line IN LISTS refused)
  if(NOT line IN_LIST expected)
    string(APPEND wrong "\n  refused, not expected: ${line}")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "The check refused other calls than ${REFUSED} says:${wrong}")
endif()
