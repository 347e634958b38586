# travexor_discover_tests(target gtest_discover_tests arguments...)
#
# CTest lists the tests of a program in the first run after the program is built, and CMake writes a long list into
# its file in pieces. Two runs at once would both write into the same file, which then holds many tests twice, or one
# would read what the other has half written. A lock beside the file lets one run list the tests while the other waits
# and then reads the whole list.
# (CTest crashes on a lock held for the length of a file, so the lock is released by hand.)
#
# A run that is stopped while it writes leaves part of the list, newer than the program, which later runs would take
# as the whole. Each run that has read the list to its end marks it so; a list newer than that mark is made again.
include(GoogleTest)

function(travexor_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST ${ARGN})
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(POP_BACK includes listing)
  string(REGEX REPLACE "_include\\.cmake$" "_tests.cmake" tests "${listing}")
  set(locked ${CMAKE_CURRENT_BINARY_DIR}/${target}_locked_tests.cmake)
  set(lock "[==[${listing}.lock]==]")
  set(read "[==[${listing}.read]==]")
  file(WRITE ${locked}
       "file(LOCK ${lock} GUARD PROCESS TIMEOUT 600)\n"
       "if(EXISTS [==[${tests}]==] AND (NOT EXISTS ${read} OR NOT ${read} IS_NEWER_THAN [==[${tests}]==]))\n"
       "  file(REMOVE [==[${tests}]==])\n"
       "endif()\n"
       "include([==[${listing}]==])\n"
       "file(TOUCH ${read})\n"
       "file(LOCK ${lock} RELEASE)\n")
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes} ${locked})
endfunction()
