# How a folder of tests/ or bench/ becomes a program.

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/test_listing.cmake)

# Test code is not optimised: it compiles three times as fast, and its time goes into the libraries anyway. The
# templates that most tests instantiate alike are compiled once, in tests_support_instances, which every test links.
travexor_precompile(test_headers HEADERS ${TRAVEXOR_STANDARD_HEADERS} random gtest/gtest.h gmock/gmock.h
                    COMPILED_ONLY ${TRAVEXOR_LIBRARY_INSTANCES} ${TRAVEXOR_PLATFORM_HEADERS}
                                  tests/support/instances/test_instances.h OPTIONS -O0 -DGTEST_HAS_PTHREAD=1)

# The Python package of a build under g++'s sanitizers links the sanitizer's runtime, which must be loaded before any
# other library of the interpreter: the tests that start Python preload it, with the address sanitizer also the C++
# library, whose exceptions the runtime can follow only if it finds the library as it starts. The interpreter frees
# little of its own at exit; tests/leaks.supp leaves its leaks aside.
#
# TRAVEXOR_PYTHON_PRELOAD is the preload of the C++ tests that start Python under the address sanitizer.
# TRAVEXOR_PYTHON_TEST_ENVIRONMENT is what the Python tests give their own process: the preload, and under the address
# sanitizer no leak checks. The interpreter and lxml's libxml2 and libxslt leave much unfreed at exit, and the checker
# cannot unwind through those libraries to tell their leaks from those of our code, which uses them too; our leaks are
# looked for in the C++ tests and in the programs that the Python tests start. TRAVEXOR_PYTHON_OWN_VARIABLES names these
# variables, which tests/hosts/python/child_environment.py takes out of the environment of those programs: the
# programs of the build link the runtime themselves, and shells crash with the thread sanitizer's runtime preloaded.
set(TRAVEXOR_PYTHON_PRELOAD "")
set(TRAVEXOR_PYTHON_TEST_ENVIRONMENT "")
if(TRAVEXOR_SANITIZE MATCHES "address|thread" AND CMAKE_CXX_COMPILER_ID STREQUAL GNU)
  if(TRAVEXOR_SANITIZE MATCHES address)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE runtime
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so OUTPUT_VARIABLE cxx_library
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(TRAVEXOR_PYTHON_PRELOAD LD_PRELOAD=${runtime}:${cxx_library})
    set(TRAVEXOR_PYTHON_TEST_ENVIRONMENT ${TRAVEXOR_PYTHON_PRELOAD} ASAN_OPTIONS=detect_leaks=0
                                         TRAVEXOR_PYTHON_OWN_VARIABLES=LD_PRELOAD,ASAN_OPTIONS)
  else()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libtsan.so OUTPUT_VARIABLE runtime
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(TRAVEXOR_PYTHON_TEST_ENVIRONMENT LD_PRELOAD=${runtime} TRAVEXOR_PYTHON_OWN_VARIABLES=LD_PRELOAD)
  endif()
endif()

# travexor_test([STARTS_PYTHON] libraries...)
#
# Linking travexor_module makes every class of the module creatable by its class ID. STARTS_PYTHON marks tests that
# start Python processes on the build's package.
function(travexor_test)
  cmake_parse_arguments(arg STARTS_PYTHON "" "" ${ARGN})
  travexor_folder_name(name ${PROJECT_SOURCE_DIR}/tests)
  travexor_folder_sources(sources)
  add_executable(${name}_test ${sources})
  travexor_use_headers(${name}_test test_headers)
  target_link_libraries(${name}_test PRIVATE ${arg_UNPARSED_ARGUMENTS} tests_support_instances GTest::gmock
                                             GTest::gtest_main)
  set(properties TIMEOUT 600 ENVIRONMENT TRAVEXOR_SETTINGS=${PROJECT_BINARY_DIR}/no-settings.json)
  if(arg_STARTS_PYTHON AND TRAVEXOR_PYTHON_PRELOAD)
    string(REPLACE = =set: preload ${TRAVEXOR_PYTHON_PRELOAD})
    list(APPEND properties ENVIRONMENT_MODIFICATION ${preload})
  endif()
  travexor_discover_tests(${name}_test DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_PREFIX ${name}. PROPERTIES
                          ${properties})
endfunction()

# travexor_benchmark(libraries...): the program bench_<folder>.
function(travexor_benchmark)
  travexor_folder_name(name ${PROJECT_SOURCE_DIR})
  travexor_folder_sources(sources)
  travexor_program(${name} SOURCES ${sources} LIBRARIES ${ARGN})
endfunction()

# travexor_compile_check(name header [case...]): tests of what the compiler refuses. `name`.Compiles passes when the
# header compiles as it stands. Without cases, `name`.IsRefused passes only when it fails to compile with
# MUST_NOT_COMPILE defined, which the header uses to guard the lines that must not compile. With cases, each is
# refused by itself: `name`.Refuses.CASE defines MUST_NOT_COMPILE_CASE, so that one refused line cannot hide another
# that compiles.
function(travexor_compile_check name header)
  set(compile ${CMAKE_CXX_COMPILER} -std=c++${CMAKE_CXX_STANDARD} -fsyntax-only -x c++ -I${PROJECT_SOURCE_DIR})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
  add_test(NAME ${name}.Compiles COMMAND ${compile} ${source})
  if(ARGN)
    foreach(case IN LISTS ARGN)
      add_test(NAME ${name}.Refuses.${case} COMMAND ${compile} -DMUST_NOT_COMPILE_${case} ${source})
      set_tests_properties(${name}.Refuses.${case} PROPERTIES WILL_FAIL TRUE)
    endforeach()
  else()
    add_test(NAME ${name}.IsRefused COMMAND ${compile} -DMUST_NOT_COMPILE ${source})
    set_tests_properties(${name}.IsRefused PROPERTIES WILL_FAIL TRUE)
  endif()
endfunction()
