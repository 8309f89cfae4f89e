# Run at build time (cmake -P) after a test executable is linked: lists its tests and writes OUT, a CTest
# file with one test per test suite, named <executable>:<suite> and run with --gtest_filter=<suite>.*.
# A suite whose tests are all disabled is registered disabled. The suites named in APART (separated by
# commas) are registered a test each instead, named <executable>:<suite>.<test>, so that ctest spreads a
# suite of long tests over the cores and times each test alone. Arguments: EXE, OUT, LABEL, COST, WORKDIR,
# APART.
execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}" OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${listing}")
endif()
string(REPLACE "," ";" apart "${APART}")

get_filename_component(exe_name "${EXE}" NAME)
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(enabled_${suite} FALSE)
    set(tests_${suite} "")
  elseif(suite AND line MATCHES "^  ([^ ]+)")
    set(test "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "^DISABLED_" AND NOT test MATCHES "^DISABLED_")
      set(enabled_${suite} TRUE)
      list(APPEND tests_${suite} "${test}")
    endif()
  endif()
endforeach()

set(content "")
function(add_one name filter disabled)
  string(APPEND content "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${LABEL}]==] COST ${COST}"
    " WORKING_DIRECTORY [==[${WORKDIR}]==]")
  if(disabled)
    string(APPEND content " DISABLED TRUE")
  endif()
  string(APPEND content ")\n")
  set(content "${content}" PARENT_SCOPE)
endfunction()
foreach(suite IN LISTS suites)
  list(FIND apart "${suite}" apart_at)
  if(apart_at GREATER -1 AND enabled_${suite})
    foreach(test IN LISTS tests_${suite})
      add_one("${exe_name}:${suite}.${test}" "${suite}.${test}" FALSE)
    endforeach()
  elseif(enabled_${suite})
    add_one("${exe_name}:${suite}" "${suite}.*" FALSE)
  else()
    add_one("${exe_name}:${suite}" "${suite}.*" TRUE)
  endif()
endforeach()
file(WRITE "${OUT}" "${content}")
