# Build helpers shared by every subsystem folder.

set(VORN_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# A compiler cache, where one is installed, makes rebuilds and fresh clones on
# the same machine cheap; the build is the same without it. The cache is told
# that paths below the source folder are the checkout's own (it hashes them
# relative to the build folder) and not to hash the folder a compile runs in,
# which debug builds would otherwise do: a clone in another folder then finds
# the objects an earlier clone made.
if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(VORN_CCACHE ccache)
  if(VORN_CCACHE)
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
        ${VORN_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  endif()
endif()

if(VORN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every subsystem library registered here is linked into the player and the tests.
set_property(GLOBAL PROPERTY VORN_ALL_LIBRARIES "")

# vorn_library(NAME [DEPENDS lib...] [PUBLIC_LIBS target...])
# Builds src/NAME into the static library vorn_NAME from every .cpp/.c in the
# folder tree. Headers are included as "NAME/File.h" from src/.
function(vorn_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PUBLIC_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT sources)
    return()  # a subsystem joins the build with its first source file
  endif()
  add_library(vorn_${name} STATIC ${sources})
  target_include_directories(vorn_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(vorn_${name} PRIVATE ${VORN_WARNINGS})
  foreach(dep IN LISTS ARG_DEPENDS)
    if(TARGET vorn_${dep})
      target_link_libraries(vorn_${name} PUBLIC vorn_${dep})
    endif()
  endforeach()
  if(ARG_PUBLIC_LIBS)
    target_link_libraries(vorn_${name} PUBLIC ${ARG_PUBLIC_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VORN_ALL_LIBRARIES vorn_${name})
endfunction()

# vorn_all_libraries(OUT_VAR): the registered subsystem libraries.
function(vorn_all_libraries out)
  get_property(libs GLOBAL PROPERTY VORN_ALL_LIBRARIES)
  set(${out} ${libs} PARENT_SCOPE)
endfunction()
