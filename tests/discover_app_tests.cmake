# Run after app_tests is built: asks it for its QtTest classes and writes one
# ctest entry per class, so that a failure names its class and ctest runs the
# classes in parallel.
#   -DTEST_EXECUTABLE=... -DOUTPUT=... -DTEST_PREFIX=app. -DTEST_ENVIRONMENT=... -DTEST_TIMEOUT=...
execute_process(COMMAND "${TEST_EXECUTABLE}" --list-classes
  OUTPUT_VARIABLE classes RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --list-classes failed (${result}): ${errors}")
endif()
if(NOT DEFINED TEST_PREFIX)
  set(TEST_PREFIX "app.")
endif()
string(REPLACE "\n" ";" classes "${classes}")
set(content "")
foreach(class IN LISTS classes)
  string(STRIP "${class}" class)
  if(class STREQUAL "")
    continue()
  endif()
  string(APPEND content "add_test([=[${TEST_PREFIX}${class}]=] [=[${TEST_EXECUTABLE}]=] [=[${class}]=])\n")
  string(APPEND content "set_tests_properties([=[${TEST_PREFIX}${class}]=] PROPERTIES ENVIRONMENT [=[${TEST_ENVIRONMENT}]=] TIMEOUT ${TEST_TIMEOUT})\n")
endforeach()
if(content STREQUAL "")
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test classes")
endif()
file(WRITE "${OUTPUT}" "${content}")
