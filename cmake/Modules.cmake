# Helpers that turn a module folder into a library target and its tests into one test program.
#
# brimvale_module(NAME <target> DIR <folder> [DEPS <targets...>])
#   Every .cpp under <folder>, except tests/, tools/ and bench/ folders, goes into the library.
#   Headers are included from the repository root: #include "govalue/value.h".
# brimvale_module_tests(NAME <target> DIR <folder> [DEPS <targets...>])
#   Every .cpp under <folder>/tests becomes one GoogleTest program <target>_tests.
#   Tests find their data through BRIMVALE_SOURCE_DIR.

function(brimvale_module)
  cmake_parse_arguments(M "" "NAME;DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${M_DIR}/*.cpp" "${M_DIR}/*.c")
  list(FILTER sources EXCLUDE REGEX "/(tests|tools|bench|frontend|node_modules)/")
  if(NOT sources)
    set(sources "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(${M_NAME} STATIC ${sources})
  target_include_directories(${M_NAME} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${M_NAME} PUBLIC ${M_DEPS} Threads::Threads)
endfunction()

function(brimvale_module_tests)
  cmake_parse_arguments(M "" "NAME;DIR" "DEPS" ${ARGN})
  if(NOT BRIMVALE_TESTS)
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${M_DIR}/tests/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${M_NAME}_tests ${sources})
  target_link_libraries(${M_NAME}_tests PRIVATE ${M_NAME} ${M_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${M_NAME}_tests PRIVATE BRIMVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${M_NAME}_tests
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()
