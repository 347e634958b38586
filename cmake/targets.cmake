# How a folder becomes a library. Targets are named for their path: platform/store is platform_store.

# Adds the folders whose CMakeLists.txt match the patterns, in the order of the patterns.
macro(travexor_add_folders)
  foreach(pattern ${ARGN})
    file(GLOB lists CONFIGURE_DEPENDS ${pattern})
    foreach(list ${lists})
      cmake_path(GET list PARENT_PATH folder)
      add_subdirectory(${folder})
    endforeach()
  endforeach()
endmacro()

function(travexor_folder_name result base)
  cmake_path(RELATIVE_PATH CMAKE_CURRENT_SOURCE_DIR BASE_DIRECTORY ${base} OUTPUT_VARIABLE path)
  string(REPLACE / _ name ${path})
  set(${result} ${name} PARENT_SCOPE)
endfunction()

# Every .cpp in and below the current folder, less the given files.
function(travexor_folder_sources result)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.cpp)
  list(REMOVE_ITEM sources "" ${ARGN})
  set(${result} ${sources} PARENT_SCOPE)
endfunction()

# travexor_precompile(name [LIKE other] HEADERS headers... [COMPILED_ONLY headers...] [OPTIONS options...])
#
# Compiles `headers` once, as the target `name`, for every target that passes that name to travexor_use_headers. LIKE
# starts from another target's headers and options. The COMPILED_ONLY headers are read only where g++ precompiles
# them: other compilers read the rest as text first, where more would cost time and hide missing includes.
#
# A precompiled header is not reproducible, so a checksum beside it stands for it in ccache: the text and the
# versions, and the content of each project header that it reads. That is what lets checkouts share their objects.
#
# TRAVEXOR_PRECOMPILE_LAUNCHER, if set, runs each compile of a precompiled header: scripts/build-time times them so.
function(travexor_precompile name)
  cmake_parse_arguments(arg "" "LIKE" "HEADERS;COMPILED_ONLY;OPTIONS" ${ARGN})
  if(arg_LIKE)
    get_target_property(like_headers ${arg_LIKE} HEADERS)
    get_target_property(like_options ${arg_LIKE} OPTIONS)
    list(PREPEND arg_HEADERS ${like_headers})
    list(PREPEND arg_OPTIONS ${like_options})
  endif()
  add_custom_target(${name})
  set_target_properties(${name} PROPERTIES HEADERS "${arg_HEADERS}" OPTIONS "${arg_OPTIONS}")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL GNU)
    if(arg_LIKE)
      get_target_property(usage ${arg_LIKE} USAGE)
      set_target_properties(${name} PROPERTIES USAGE "${usage}")
      return()
    endif()
    unset(arg_COMPILED_ONLY)
  endif()

  set(header ${PROJECT_BINARY_DIR}/precompiled/${name}.h)
  set(all ${arg_HEADERS} ${arg_COMPILED_ONLY})
  list(TRANSFORM all REPLACE "(.+)" "#include <\\1>\n")
  string(JOIN "" text ${all})
  file(CONFIGURE OUTPUT ${header} CONTENT "${text}")
  set_target_properties(${name} PROPERTIES USAGE "${arg_OPTIONS};-fPIC;-fpch-preprocess;SHELL:-include ${header}")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL GNU)
    return()
  endif()

  string(SHA1 seed "${text} ${CMAKE_CXX_COMPILER_VERSION} ${fmt_VERSION} ${GTest_VERSION}")
  get_directory_property(options COMPILE_OPTIONS)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}}")
  add_custom_command(OUTPUT ${header}.gch BYPRODUCTS ${header}.gch.sum DEPENDS ${header} DEPFILE ${header}.gch.d
                     COMMAND ${TRAVEXOR_PRECOMPILE_LAUNCHER} ${CMAKE_CXX_COMPILER} ${flags} -std=c++20 -fPIC -DFMT_SHARED
                             ${options} ${arg_OPTIONS} -I${PROJECT_SOURCE_DIR} -MD -MF ${header}.gch.d -x c++-header
                             ${header} -o ${header}.gch
                     COMMAND ${CMAKE_COMMAND} -DSEED=${seed} -DSOURCES=${PROJECT_SOURCE_DIR} -DDEPFILE=${header}.gch.d
                             -DOUTPUT=${header}.gch.sum -P ${PROJECT_SOURCE_DIR}/cmake/precompiled_sum.cmake)
  add_custom_target(${name}_gch DEPENDS ${header}.gch)
  add_dependencies(${name} ${name}_gch)
  set_target_properties(${name} PROPERTIES PRECOMPILED ${header}.gch)
endfunction()

function(travexor_use_headers target precompiled)
  get_target_property(usage ${precompiled} USAGE)
  if(CMAKE_CXX_COMPILER_ID STREQUAL GNU)
    target_compile_options(${target} PRIVATE ${usage})
    add_dependencies(${target} ${precompiled})
    # The compiler's dependency files leave out the headers that it took from the precompiled one, so each file
    # depends on that as a whole.
    get_target_property(precompiled_file ${precompiled} PRECOMPILED)
    get_target_property(sources ${target} SOURCES)
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${precompiled_file})
  else()
    # Other compilers read the same headers first, only not precompiled, and none of the COMPILED_ONLY ones.
    list(REMOVE_ITEM usage -fpch-preprocess)
    target_compile_options(${target} PRIVATE ${usage})
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${target} PRIVATE -fPIC)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE fmt::fmt Threads::Threads)
endfunction()

set(TRAVEXOR_STANDARD_HEADERS
    algorithm array atomic cassert chrono cmath cstdint cstring deque filesystem fstream functional limits map memory
    mutex numeric optional ranges set span sstream string string_view thread unordered_map unordered_set utility variant
    vector fmt/xchar.h)
# Declarations that keep g++ from compiling library code into every file, which the library has compiled already.
set(TRAVEXOR_LIBRARY_INSTANCES platform/com/standard_instances.h platform/com/string_members.h
    platform/com/wide_format.h)
travexor_precompile(standard_headers HEADERS ${TRAVEXOR_STANDARD_HEADERS} COMPILED_ONLY ${TRAVEXOR_LIBRARY_INSTANCES})

# The platform's headers that half the files above the platform read. A change to one of them builds every file above
# the platform again.
set(TRAVEXOR_PLATFORM_HEADERS
    platform/com/class_registry.h platform/com/variant.h platform/framework/text.h platform/framework/json_serialize.h
    platform/framework/property_set.h platform/framework/units.h platform/geometry/geometry.h platform/store/row.h
    platform/store/table.h platform/store/workspace.h platform/network/network_schema.h platform/network/travel_mode.h)
travexor_precompile(platform_headers LIKE standard_headers COMPILED_ONLY ${TRAVEXOR_LIBRARY_INSTANCES}
                    ${TRAVEXOR_PLATFORM_HEADERS})

# travexor_library([PUBLIC libraries...] [PRIVATE libraries...] [EXCLUDE files...])
#
# The platform's folders are shared libraries, since the host and the module must see one class registry and one set
# of settings. All others are static and end up in libtravexor.so or in a program.
function(travexor_library)
  cmake_parse_arguments(arg "" "" "PUBLIC;PRIVATE;EXCLUDE" ${ARGN})
  travexor_folder_name(name ${PROJECT_SOURCE_DIR})
  travexor_folder_sources(sources ${arg_EXCLUDE})
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC})
    return()
  endif()
  if(name MATCHES ^platform_)
    add_library(${name} SHARED ${sources})
    set_target_properties(${name} PROPERTIES OUTPUT_NAME travexor_${name} DEFINE_SYMBOL "")
    install(TARGETS ${name} LIBRARY DESTINATION lib)
  else()
    add_library(${name} STATIC ${sources})
  endif()
  if(name MATCHES "^(platform|engines)_")
    travexor_use_headers(${name} standard_headers)
  else()
    travexor_use_headers(${name} platform_headers)
  endif()
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
endfunction()

# As a program starts, every symbol that a library takes from the others is looked for in each loaded library in turn,
# in the order in which the program and then those libraries name them. Most of these look-ups are made by the few
# system libraries below, for symbols of their own, since they are not linked to find those within themselves. Named
# first by a program of the whole module, which loads them all anyway, they are searched first: its start takes about
# a tenth less time.
set(TRAVEXOR_FIRST_SEARCHED PkgConfig::XERCES PkgConfig::GEOS OpenSSL::Crypto PkgConfig::PROJ protobuf::libprotobuf
    PkgConfig::SQLITE PkgConfig::ICU)

# travexor_program(name SOURCES files... LIBRARIES libraries...)
function(travexor_program name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  travexor_use_headers(${name} platform_headers)
  if(travexor_module IN_LIST arg_LIBRARIES OR travexor_shared IN_LIST arg_LIBRARIES)
    target_link_libraries(${name} PRIVATE ${TRAVEXOR_FIRST_SEARCHED})
  endif()
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
endfunction()

# Everything that the module reads at run time. Whatever puts a file into TRAVEXOR_RESOURCE_DIR adds itself to this.
add_custom_target(resources ALL)
install(DIRECTORY ${TRAVEXOR_RESOURCE_DIR} DESTINATION share)
