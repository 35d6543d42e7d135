# Helpers shared by every module's CMakeLists.txt.

find_package(GTest REQUIRED)
include(GoogleTest)

# romulet_test(NAME SOURCES... LIBS libs...)
# A GoogleTest program whose cases ctest lists one by one. Tests run from
# the build folder; fixtures they need are found through ROMULET_SOURCE_DIR
# (the repository) and ROMULET_SHARED_DIR (../shared, absent on a user's clone).
function(romulet_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    ROMULET_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ROMULET_SHARED_DIR="${CMAKE_SOURCE_DIR}/../shared"
    ROMULET_RUN_DIR="${ROMULET_RUN_DIR}"
    ROMULET_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
endfunction()

# romulet_fuzzer(NAME SOURCES... LIBS libs...): only with ROMULET_FUZZ on clang.
function(romulet_fuzzer name)
  if(NOT ROMULET_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES} ${F_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()
