# pexadu_add_test(NAME SOURCES... LIBS ...): one GoogleTest executable registered with CTest.
function(pexadu_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  # HeadlessDisplay picks the offscreen platform when the machine has no display.
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/HeadlessDisplay.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Paths are compiled in: a list of variables in ENVIRONMENT would be split into properties.
  target_compile_definitions(${name} PRIVATE PEXADU_BUILD_DIR="${CMAKE_BINARY_DIR}" PEXADU_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Tests are listed when ctest runs, never at link time: a build runs no test program.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300)
endfunction()
