# pelindor_module(<name> [DEPENDS <targets>...])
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
# An area without sources yet builds nothing; its declaration waits for them.
function(pelindor_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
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
    target_link_libraries(${executable} PRIVATE GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${executable}
      TEST_PREFIX "${name}."
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 120)
  else()
    set(executable ${name}_links)
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${executable}.cpp CONTENT "int main() { return 0; }\n")
    add_executable(${executable} ${CMAKE_CURRENT_BINARY_DIR}/${executable}.cpp)
  endif()
  target_link_libraries(${executable} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
endfunction()
