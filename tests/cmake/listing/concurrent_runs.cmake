# Builds the small project in BINARY and lets two CTest runs list its tests at once: each must see every test once.
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
                        -DTRAVEXOR_SOURCE=${TRAVEXOR_SOURCE} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND sh -c "'${CTEST}' -N >first.txt & '${CTEST}' -N >second.txt; wait" WORKING_DIRECTORY ${BINARY}
                COMMAND_ERROR_IS_FATAL ANY)
foreach(run first second)
  file(READ ${BINARY}/${run}.txt listed)
  string(REGEX MATCH "Total Tests: [0-9]+" total "${listed}")
  if(NOT total STREQUAL "Total Tests: 2000")
    message(FATAL_ERROR "The ${run} run lists the wrong number of tests: ${total}")
  endif()
endforeach()
file(STRINGS "${BINARY}/lister[1]_tests.cmake" added REGEX "^add_test")
list(LENGTH added count)
if(NOT count EQUAL 2000)
  message(FATAL_ERROR "The file of the tests adds ${count} tests")
endif()
