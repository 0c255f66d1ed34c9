# cmake -DFIXTURE=<folder> -DWORK=<folder> -P CheckLinks.cmake
#
# Builds the link fixture twice: an area calling into an area it does not
# declare must fail to build, even though nothing calls that code; declared,
# the same sources must build.
function(build_fixture depends result output)
  set(folder ${WORK}/${result})
  file(REMOVE_RECURSE ${folder})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${folder} -G Ninja "-DBETA_DEPENDS=${depends}"
                  RESULT_VARIABLE configured OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "the link fixture does not configure: ${errors}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${folder}
                  RESULT_VARIABLE built OUTPUT_VARIABLE log ERROR_VARIABLE log)
  set(${result} ${built} PARENT_SCOPE)
  set(${output} "${log}" PARENT_SCOPE)
endfunction()

build_fixture("" undeclared undeclared_log)
if(undeclared EQUAL 0)
  message(FATAL_ERROR "an area calling an undeclared area built:\n${undeclared_log}")
endif()
if(NOT undeclared_log MATCHES "undefined reference to `alphaValue\\(\\)'")
  message(FATAL_ERROR "the undeclared call failed for another reason:\n${undeclared_log}")
endif()

build_fixture("alpha" declared declared_log)
if(NOT declared EQUAL 0)
  message(FATAL_ERROR "the declared fixture does not build:\n${declared_log}")
endif()
message(STATUS "an undeclared link fails the build; declared, it builds")
