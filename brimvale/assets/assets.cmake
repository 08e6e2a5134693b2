# Builds the page with esbuild (through node) and compiles the bundle into the brimvale library.
# Included from brimvale/CMakeLists.txt after the brimvale target exists.

find_program(BRIMVALE_NODE NAMES node nodejs REQUIRED)

set(brimvale_frontend_dir "${PROJECT_SOURCE_DIR}/brimvale/frontend")
# The bundle goes into the build folder, so several build folders never write over each other.
set(brimvale_bundle_dir "${CMAKE_CURRENT_BINARY_DIR}/frontend-dist")
set(brimvale_bundle_stamp "${CMAKE_CURRENT_BINARY_DIR}/frontend-dist.stamp")
set(brimvale_assets_cpp "${CMAKE_CURRENT_BINARY_DIR}/generated/assets_data.cpp")

file(GLOB_RECURSE brimvale_frontend_sources CONFIGURE_DEPENDS "${brimvale_frontend_dir}/src/*")

add_custom_command(
  OUTPUT "${brimvale_bundle_stamp}"
  COMMAND "${BRIMVALE_NODE}" "${brimvale_frontend_dir}/tools/build.mjs" "${brimvale_bundle_dir}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${brimvale_bundle_stamp}"
  DEPENDS ${brimvale_frontend_sources} "${brimvale_frontend_dir}/tools/build.mjs" "${brimvale_frontend_dir}/package.json"
  WORKING_DIRECTORY "${brimvale_frontend_dir}"
  COMMENT "Building the page bundle"
  VERBATIM)

add_custom_command(
  OUTPUT "${brimvale_assets_cpp}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
  COMMAND "${BRIMVALE_NODE}" "${CMAKE_CURRENT_LIST_DIR}/generate.mjs" "${brimvale_bundle_dir}" "${brimvale_assets_cpp}"
  DEPENDS "${brimvale_bundle_stamp}" "${CMAKE_CURRENT_LIST_DIR}/generate.mjs"
  COMMENT "Embedding the page bundle"
  VERBATIM)

target_sources(brimvale PRIVATE "${brimvale_assets_cpp}")

if(BRIMVALE_TESTS)
  # The lookup on its own, without the rest of the program.
  add_executable(brimvale_assets_tests
    "${CMAKE_CURRENT_LIST_DIR}/assets.cpp"
    "${brimvale_assets_cpp}"
    "${CMAKE_CURRENT_LIST_DIR}/tests/assets_test.cpp")
  target_include_directories(brimvale_assets_tests PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(brimvale_assets_tests PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_definitions(brimvale_assets_tests PRIVATE
    BRIMVALE_BUNDLE_DIR="${brimvale_bundle_dir}")
  gtest_discover_tests(brimvale_assets_tests DISCOVERY_TIMEOUT 60)

  # Browser tests of the page: node's test runner driving Chromium through playwright-core.
  # They run against the test host when it is built, else against a small mock of the bridge.
  # One test per file, so ctest runs the files side by side and a slow machine stays under the limit.
  file(GLOB brimvale_page_test_files CONFIGURE_DEPENDS "${brimvale_frontend_dir}/tests/*.test.mjs")
  foreach(test_file IN LISTS brimvale_page_test_files)
    get_filename_component(test_name "${test_file}" NAME_WE)
    string(REPLACE "-" "_" test_name "${test_name}")
    add_test(NAME brimvale_page_tests_${test_name}
      COMMAND "${BRIMVALE_NODE}" --test --test-concurrency=1 "${test_file}"
      WORKING_DIRECTORY "${brimvale_frontend_dir}")
    # Each file drives Chromium, the test host and its kernels: ctest counts three processors.
    set_tests_properties(brimvale_page_tests_${test_name} PROPERTIES
      TIMEOUT 900 PROCESSORS 3
      ENVIRONMENT "BRIMVALE_BUNDLE_DIR=${brimvale_bundle_dir};BRIMVALE_TESTHOST=${PROJECT_BINARY_DIR}/bin/brimvale-testhost")
  endforeach()
endif()
