# Run at build time (cmake -P) after a test executable is linked: lists its tests and writes OUT, a CTest
# file with one test per test suite, named <executable>:<suite> and run with --gtest_filter=<suite>.*.
# A suite whose tests are all disabled is registered disabled. Arguments: EXE, OUT, LABEL, COST, WORKDIR.
execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}" OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${listing}")
endif()

get_filename_component(exe_name "${EXE}" NAME)
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(enabled_${suite} FALSE)
  elseif(line MATCHES "^  ([^ ]+)" AND suite AND NOT suite MATCHES "^DISABLED_")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      set(enabled_${suite} TRUE)
    endif()
  endif()
endforeach()

set(content "")
foreach(suite IN LISTS suites)
  set(name "${exe_name}:${suite}")
  string(APPEND content "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${LABEL}]==] COST ${COST}"
    " WORKING_DIRECTORY [==[${WORKDIR}]==]")
  if(NOT enabled_${suite})
    string(APPEND content " DISABLED TRUE")
  endif()
  string(APPEND content ")\n")
endforeach()
file(WRITE "${OUT}" "${content}")
