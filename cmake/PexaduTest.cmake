# pexadu_add_test(NAME SOURCES... LIBS ... [TIMEOUT seconds]): one GoogleTest executable, run whole
# as one CTest entry.
function(pexadu_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  # The headless display object picks the offscreen platform when the machine has no display.
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} pexadu_headless_display GTest::gtest GTest::gtest_main GTest::gmock)
  # A program of several sources is compiled as one: each source would otherwise parse the test
  # framework and Qt and compile the same templates of them again, which is most of what the
  # program costs to build. The sources' file-local names must then differ from file to file.
  set(cpp_sources ${T_SOURCES})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH cpp_sources cpp_count)
  if(cpp_count GREATER 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
    # g++ warns of a test class whose fixture is file-local once its source is included into the
    # one, as it would of such a class in a header that many sources include; each is included once.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  # Paths are compiled in: a list of variables in ENVIRONMENT would be split into properties.
  target_compile_definitions(${name} PRIVATE PEXADU_BUILD_DIR="${CMAKE_BINARY_DIR}" PEXADU_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  pexadu_register_test(${name} TIMEOUT ${T_TIMEOUT} ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

# pexadu_register_test(NAME TIMEOUT seconds [ENVIRONMENT VAR=value...]): runs the test program NAME
# once, all its tests in one process. The program prints each test as it starts and lists the
# failed ones at its end, so ctest --output-on-failure still names the test that failed or crashed;
# the results also go to test-results/NAME.xml in the build folder.
function(pexadu_register_test name)
  cmake_parse_arguments(R "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
  add_test(NAME ${name} COMMAND ${name} --gtest_output=xml:${CMAKE_BINARY_DIR}/test-results/${name}.xml)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${R_TIMEOUT})
  if(R_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${R_ENVIRONMENT}")
  endif()
endfunction()
