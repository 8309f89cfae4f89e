# Shared helpers of the build.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# The library's texts are written in UTF-8 and become Shift-JIS bytes at run time.
# clang knows no execution character set but UTF-8: its builds (the libFuzzer binaries) keep UTF-8
# texts, which changes what the log writes and nothing that is fuzzed.
function(korvalund_shift_jis_strings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP932)
  endif()
endfunction()

# In the AddressSanitizer build, the undefined-behaviour checks of the given sources trap instead of
# calling the runtime. gcc lays out the record of every check as a global that AddressSanitizer pads and
# registers, which each sanitized process pays for at its start and in its leak check; the template kernels
# hold most of them. Only for sources without dynamic-type (vptr) checks, the one kind a trap cannot make:
# their checks stay the same, and a failing one is reported by AddressSanitizer as an illegal instruction
# with its stack, file and line (test.sh sets handle_sigill).
function(korvalund_trap_undefined_checks)
  if(KORVALUND_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -fsanitize-undefined-trap-on-error)
  endif()
endfunction()

# Every source below DIR (recursively) whose path does not match EXCLUDE (a regex, may be empty).
function(korvalund_sources out dir exclude)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  if(exclude)
    list(FILTER found EXCLUDE REGEX "${exclude}")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

option(KORVALUND_UNITY_TESTS "Compile the test executables in batches" ON)

# One test executable per test folder; every test in it carries the folder's label.
function(korvalund_test_folder label dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  list(FILTER srcs EXCLUDE REGEX "/live/")
  korvalund_test_executable(${label}_tests ${label} ${dir} "${srcs}" ${ARGN})
endfunction()

# Tests in <dir>/live/ run the real library and platform (no test doubles) in an executable of their own.
function(korvalund_live_test_folder label dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/live/*_test.cpp")
  # They play whole replays: ctest starts them first, so that none of them is left running alone at the end.
  set(test_cost 1000)
  korvalund_test_executable(${label}_live_tests ${label} ${dir} "${srcs}" ${ARGN})
endfunction()

# test_cost (from the caller's scope, 0 when unset): ctest's start order, highest first.
function(korvalund_test_executable target label dir srcs)
  if(NOT test_cost)
    set(test_cost 0)
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  korvalund_shift_jis_strings(${target})
  # The test files are compiled in batches (unity builds; -DKORVALUND_UNITY_TESTS=OFF compiles them one
  # by one), so the test framework's headers are parsed, and its templates compiled, once a batch. Batches
  # of 24 files compile in a tenth less time than batches of 8; the files of one executable therefore keep
  # their file-local names apart.
  if(KORVALUND_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 24)
    # gcc takes the batched files for headers and warns about fixtures of the unnamed namespace there.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  # The tests' own code is checks and set-up: -Og compiles it in a quarter less time than -O1 and runs
  # them as fast; the library they test keeps the build's optimisation.
  target_compile_options(${target} PRIVATE -Og)
  # Position-dependent: a position-independent executable relocates itself at every start, and each test
  # suite is a process of its own (for a sanitized test binary that was half of a short test's time).
  target_link_options(${target} PRIVATE -no-pie)
  target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    KORVALUND_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KORVALUND_TEST_DIR="${dir}")
  korvalund_add_test_suites(${target} ${label} ${test_cost})
endfunction()

# One CTest test per test suite of the executable, each run as one process: a process of a sanitized
# test executable costs tens of milliseconds to start and end (the sanitizers' set-up and leak check),
# which per test was a sixth of the sanitizer step's time. The suites named in the target's property
# KORVALUND_TESTS_APART are one CTest test per test instead. The suites are listed when the executable is
# built (cmake/test_suites.cmake); until then ctest runs a test that fails saying so.
function(korvalund_add_test_suites target label cost)
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${target}> -D OUT=${suites_file} -D LABEL=${label}
      -D COST=${cost} -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR}
      "-D APART=$<JOIN:$<TARGET_PROPERTY:${target},KORVALUND_TESTS_APART>,$<COMMA>>"
      -P ${PROJECT_SOURCE_DIR}/cmake/test_suites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [==[${suites_file}]==])\n"
    "  include([==[${suites_file}]==])\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
