# pelindor_module(<name> [DEPENDS <targets>...] [TEST_DEPENDS <test support>...])
#
# Builds the area library <name> from every .cpp below the calling folder except
# the tests (*Test.cpp) and the folders that hold a CMakeLists.txt of their own
# (other areas), and the test executable <name>_tests from the tests, which
# links only <name> and what it depends on.
#
# DEPENDS is the whole list of what the area may use: other areas and outside
# libraries. The library is linked whole into its tests (or, without tests,
# into a small link check), so an object that calls into an undeclared area
# fails the build even when no test reaches it. scripts/check_includes.py reads
# these declarations too: an include of an undeclared area fails a test.
# TEST_DEPENDS names the test support (pelindor_test_support below) the tests
# use, of this layer or the layers below; the checker holds tests to it and
# production code to none.
# An area without sources yet builds nothing; its declaration waits for them.
function(pelindor_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;TEST_DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE areas LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(area ${areas})
    get_filename_component(folder ${area} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${folder}/")
  endforeach()
  set(tests ${sources})
  list(FILTER sources EXCLUDE REGEX "Test\\.cpp$")
  list(FILTER tests INCLUDE REGEX "Test\\.cpp$")

  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  set_property(GLOBAL APPEND PROPERTY PELINDOR_AREAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Threads::Threads ${ARG_DEPENDS})

  if(tests)
    set(executable ${name}_tests)
    add_executable(${executable} ${tests})
    target_link_libraries(${executable} PRIVATE ${ARG_TEST_DEPENDS} GTest::gtest GTest::gtest_main)
    pelindor_discover_tests(${name})
  else()
    set(executable ${name}_links)
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${executable}.cpp CONTENT "int main() { return 0; }\n")
    add_executable(${executable} ${CMAKE_CURRENT_BINARY_DIR}/${executable}.cpp)
  endif()
  target_link_libraries(${executable} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
endfunction()

# pelindor_test_support(<name> [DEPENDS <targets>...])
#
# The helpers a layer's tests share, from the headers of the calling folder
# (the layer's testing/): an interface library that test executables name in
# their TEST_DEPENDS. It is header only and links nothing, so test support
# never widens what a test executable links: a helper calls only into areas
# the test's own area declares. DEPENDS is what its headers may include (the
# areas of its layer and below, and test support below), for
# scripts/check_includes.py and for the helpers' own tests, <name>_tests.
function(pelindor_test_support name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(sources ${tests})
  list(FILTER sources EXCLUDE REGEX "Test\\.cpp$")
  if(sources)
    message(FATAL_ERROR "test support is header only; move these into an area: ${sources}")
  endif()
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_DEPENDS} Threads::Threads GTest::gtest GTest::gtest_main)
    pelindor_discover_tests(${name})
  endif()
endfunction()

# The tests' own code is compiled for a quick build rather than speed: it is
# most of what the build compiles, and the time a test takes is spent in the
# product code it calls, which keeps the build type's flags. Line tables (-g1)
# still give every failure and sanitizer report its file and line; for
# stepping through a test with its variables, configure with
# -DPELINDOR_TEST_COMPILE_OPTIONS="-O0;-g".
set(PELINDOR_TEST_COMPILE_OPTIONS -Og -g1 CACHE STRING "Compile options of the tests' own code in RelWithDebInfo")

# The test executables share one precompiled header of GoogleTest and the
# standard headers the tests use most: parsing those was about half of a test
# file's compile. It holds no header of the project, so it hides no missing
# include and crosses no layer. Compiled with the tests' options, as the
# compiler accepts a precompiled header only under the same code generation
# options; made with the first test executable.
function(pelindor_test_precompiled_header)
  if(TARGET pelindor_test_precompiled)
    return()
  endif()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/test_precompiled.cpp CONTENT "\n")
  add_library(pelindor_test_precompiled OBJECT ${PROJECT_BINARY_DIR}/test_precompiled.cpp)
  target_link_libraries(pelindor_test_precompiled PRIVATE GTest::gtest)
  target_compile_options(pelindor_test_precompiled PRIVATE "$<$<CONFIG:RelWithDebInfo>:${PELINDOR_TEST_COMPILE_OPTIONS}>")
  target_precompile_headers(pelindor_test_precompiled PRIVATE
    <gtest/gtest.h> <algorithm> <filesystem> <functional> <map> <memory> <string> <vector>)
endfunction()

# Registers the tests of <name>_tests with ctest as "<name>.<suite>.<test>",
# and compiles them with the tests' options and precompiled header.
function(pelindor_discover_tests name)
  target_compile_options(${name}_tests PRIVATE "$<$<CONFIG:RelWithDebInfo>:${PELINDOR_TEST_COMPILE_OPTIONS}>")
  pelindor_test_precompiled_header()
  target_precompile_headers(${name}_tests REUSE_FROM pelindor_test_precompiled)
  gtest_discover_tests(${name}_tests
    TEST_PREFIX "${name}."
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120)
endfunction()
