# travexor_discover_tests(target gtest_discover_tests arguments...)
#
# CTest lists the tests of a program in the first run after the program is built, and CMake writes a long list into
# its file in pieces. Two runs at once would both write into the same file, which then holds many tests twice, or one
# would read what the other has half written. A lock beside the file lets one run list the tests while the other waits
# and then reads the whole list.
# (CTest crashes on a lock held for the length of a file, so the lock is released by hand.)
include(GoogleTest)

function(travexor_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST ${ARGN})
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(POP_BACK includes listing)
  set(locked ${CMAKE_CURRENT_BINARY_DIR}/${target}_locked_tests.cmake)
  set(lock "[==[${listing}.lock]==]")
  file(WRITE ${locked} "file(LOCK ${lock} GUARD PROCESS TIMEOUT 600)\ninclude([==[${listing}]==])\nfile(LOCK ${lock} RELEASE)\n")
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes} ${locked})
endfunction()
