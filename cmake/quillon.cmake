# Shared compile settings and the helpers every folder's CMakeLists uses.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Release keeps assertions: the optimised test build must still check them.
set(CMAKE_CXX_FLAGS_RELEASE "-O3" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_RELEASE "-O3" CACHE STRING "" FORCE)

add_compile_options(-Wall -Wextra -msse2)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports false -Wrestrict overlaps inside std::string at -O3.
  add_compile_options(-Wno-restrict)
endif()
if(QUILLON_WERROR)
  add_compile_options(-Werror)
endif()

if(QUILLON_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QUILLON_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT QUILLON_SANITIZE STREQUAL "")
  message(FATAL_ERROR "unknown QUILLON_SANITIZE '${QUILLON_SANITIZE}'")
endif()

# The fuzz targets only find their way into the code they feed when that code carries coverage
# instrumentation, so with them on every library is built with it.
if(QUILLON_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# quillon_library(NAME DIR [RECURSE] [DEPS ...] [PRIVATE_DEPS ...])
# A static library of every .cpp/.c under DIR (only DIR itself unless RECURSE).
# Files named *_main.cpp are left out: they belong to executables.
function(quillon_library name dir)
  cmake_parse_arguments(Q "RECURSE" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  if(Q_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  else()
    file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  endif()
  list(FILTER srcs EXCLUDE REGEX "_main\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${Q_DEPS} Threads::Threads PRIVATE ${Q_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${Q_DEPS} Threads::Threads)
  endif()
  set_property(GLOBAL APPEND PROPERTY QUILLON_LIBRARIES ${name})
endfunction()

# quillon_subdirs(PARENT_TARGET DIR): adds every child folder of DIR that has a CMakeLists.txt
# and makes PARENT_TARGET an interface library over the libraries they registered.
function(quillon_subdirs parent dir)
  get_property(before GLOBAL PROPERTY QUILLON_LIBRARIES)
  file(GLOB children LIST_DIRECTORIES true "${dir}/*")
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
  get_property(after GLOBAL PROPERTY QUILLON_LIBRARIES)
  if(before)
    list(REMOVE_ITEM after ${before})
  endif()
  add_library(${parent} INTERFACE)
  target_include_directories(${parent} INTERFACE ${PROJECT_SOURCE_DIR})
  if(after)
    target_link_libraries(${parent} INTERFACE ${after})
  endif()
endfunction()
