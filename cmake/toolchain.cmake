# Language level, warnings, and what keeps the build fast: ccache, mold and little debug information.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# The build folder is laid out like an installation, so that resources are found in the same way in both.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(TRAVEXOR_RESOURCE_DIR ${PROJECT_BINARY_DIR}/share/travexor)
set(CMAKE_INSTALL_RPATH "$ORIGIN/../lib")

# Without a build type the code is optimised and keeps its assertions.
if(NOT CMAKE_BUILD_TYPE)
  add_compile_options(-O2)
endif()

# Structs are often filled in part by designated initialisers. The other exceptions are false alarms of g++ 12 inside
# the standard library.
add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers -fno-semantic-interposition -pipe)
if(CMAKE_CXX_COMPILER_ID STREQUAL GNU)
  add_compile_options(-Wno-restrict -Wno-maybe-uninitialized -Wno-stringop-overflow -Wno-stringop-overread
                      -Wno-array-bounds -Wno-free-nonheap-object)
  # g++ collects its garbage by marking all that it holds, the whole precompiled header included, each time its heap
  # has doubled. Below 1 GB it does not collect at all: a file takes up to a quarter more memory and less time.
  add_compile_options(--param=ggc-min-heapsize=1048576)
endif()

if(TRAVEXOR_SANITIZE)
  add_compile_options(-fsanitize=${TRAVEXOR_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=${TRAVEXOR_SANITIZE})
  # g++ warns of every fence in the standard headers that the thread sanitizer does not model; the code has none.
  if(TRAVEXOR_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
endif()

find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold)
endif()
# A platform library registers its classes when it is loaded, even if the program names none of its symbols.
add_link_options(LINKER:--no-as-needed LINKER:-Bsymbolic-functions)

# The libraries that programs load by name must hold every symbol they use. clang puts a sanitizer's runtime into the
# program alone, so there a library leaves its hooks to the program that loads it.
set(TRAVEXOR_NO_UNDEFINED LINKER:--no-undefined)
if(TRAVEXOR_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(TRAVEXOR_NO_UNDEFINED "")
endif()

# A launcher given on the command line (scripts/build-time times each compile with one) takes the place of ccache.
find_program(CCACHE ccache)
if(CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime CCACHE_PCH_EXTSUM=1 ${CCACHE})
endif()
