# Compiler warnings, ccache, mold and the sanitizer builds.

add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

# BRIMVALE_SANITIZE: "" (none), "address" (address + undefined) or "thread".
set(BRIMVALE_SANITIZE "" CACHE STRING "Sanitizer build: address or thread")
if(BRIMVALE_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(BRIMVALE_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT BRIMVALE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "BRIMVALE_SANITIZE must be empty, address or thread")
endif()
