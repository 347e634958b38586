# Builds the small project in BINARY, lists its tests, and then cuts the file of the tests as a listing that is stopped
# halfway leaves it: the next CTest run must list every test again.
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
                        -DTRAVEXOR_SOURCE=${TRAVEXOR_SOURCE} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
# The program answers at once when it finds two listings arrived.
file(MAKE_DIRECTORY ${BINARY}/arrivals)
file(TOUCH ${BINARY}/arrivals/first ${BINARY}/arrivals/second)
execute_process(COMMAND ${CTEST} -N WORKING_DIRECTORY ${BINARY} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

# A listing writes its file in pieces of whole lines: here it stops after the first suite. The pause lets the cut file
# be told from the whole one by its time on file systems that keep whole seconds.
set(tests "${BINARY}/lister[1]_tests.cmake")
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
file(READ ${tests} listed)
string(FIND "${listed}" "add_test([=[listing.Suite1.Test0]=]" end)
if(end LESS 1)
  message(FATAL_ERROR "The file of the tests has no second suite to cut off")
endif()
string(SUBSTRING "${listed}" 0 ${end} listed)
file(WRITE ${tests} "${listed}")

execute_process(COMMAND ${CTEST} -N WORKING_DIRECTORY ${BINARY} OUTPUT_VARIABLE listed COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "Total Tests: [0-9]+" total "${listed}")
if(NOT total STREQUAL "Total Tests: 2000")
  message(FATAL_ERROR "The run after a listing that was stopped lists the wrong number of tests: ${total}")
endif()
