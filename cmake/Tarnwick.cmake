# Shared build rules: every target of ours compiles with the same language
# level, warnings and floating-point contract.

# Results must not depend on whether the compiler fuses multiply-adds: the
# DSP and genetics code have exact test vectors.
add_compile_options(-ffp-contract=off)

# GCC's "undefined" group leaves out float-to-integer overflow and float
# division by zero; both are asked for by name.
if(TARNWICK_SANITIZE)
  set(TARNWICK_UBSAN_CHECKS undefined,float-cast-overflow,float-divide-by-zero)
  add_compile_options(-fsanitize=address,${TARNWICK_UBSAN_CHECKS} -fno-sanitize-recover=${TARNWICK_UBSAN_CHECKS}
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,${TARNWICK_UBSAN_CHECKS})
endif()
# The fuzzing build: every library instrumented for libFuzzer's coverage and
# checked by ASan and UBSan; only the fuzz targets link libFuzzer itself.
if(TARNWICK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARNWICK_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  set(TARNWICK_FUZZ_UBSAN undefined,float-cast-overflow,float-divide-by-zero)
  add_compile_options(-fsanitize=fuzzer-no-link,address,${TARNWICK_FUZZ_UBSAN}
                      -fno-sanitize-recover=${TARNWICK_FUZZ_UBSAN} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,${TARNWICK_FUZZ_UBSAN})
  # A report needs files and lines, not variables: line tables alone build
  # and link much faster than full debugging information.
  add_compile_options(-gline-tables-only)
  # lld links the large instrumented programs in a fraction of ld's time.
  find_program(TARNWICK_LLD ld.lld)
  if(TARNWICK_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
if(TARNWICK_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # This tree runs a few short hand-over tests, and a race report needs files
  # and lines, not variables: -O1 with line tables builds it far faster than
  # -O2 -g, and no test here waits on its speed.
  add_compile_options(-O1 -g1)
endif()

# Our own code is warning-free; third-party headers come in as SYSTEM.
function(tarnwick_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC 12 at -O3 reports overlapping copies inside std::string's operator+
  # that cannot happen (a known false positive of its -Wrestrict); kept as a
  # warning there so that optimised builds still build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-error=restrict)
  endif()
  # Eight-lane vectors pass only between functions of one build (the
  # sanitizer builds keep some lane helpers out of line), so the note that
  # their ABI changes with AVX does not apply; GCC and clang both give it.
  target_compile_options(${target} PRIVATE -Wno-psabi)
endfunction()

# tarnwick_library(name SOURCES a.cpp b.cpp [DEPS lib ...])
# One static library per folder. With no sources yet it is an interface
# target, so that dependants can link it before it has code.
function(tarnwick_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    tarnwick_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tw_test_pch: a program of nothing, compiled as every test program is, that
# holds the precompiled header the GCC test programs share.
function(tarnwick_test_pch)
  if(TARGET tw_test_pch)
    return()
  endif()
  set(source ${PROJECT_BINARY_DIR}/tw_test_pch.cpp)
  file(WRITE ${source} "int main() { return 0; }\n")
  add_executable(tw_test_pch ${source})
  target_link_libraries(tw_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_compile_options(tw_test_pch PRIVATE -pthread)
  tarnwick_warnings(tw_test_pch)
  if(TARNWICK_TEST_OPTIMIZE)
    target_compile_options(tw_test_pch PRIVATE ${TARNWICK_TEST_OPTIMIZE})
  endif()
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(tw_test_pch PRIVATE -Wno-error=array-bounds)
  endif()
  target_precompile_headers(tw_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

# tarnwick_test(name SOURCES ... DEPS ...): one GoogleTest program per folder.
function(tarnwick_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  tarnwick_warnings(${name})
  if(TARNWICK_TEST_OPTIMIZE)
    target_compile_options(${name} PRIVATE ${TARNWICK_TEST_OPTIMIZE})
  endif()
  if(TARNWICK_TEST_PCH)
    # Reading GoogleTest's headers takes about half of a test file's compile.
    # GCC takes one header built once for all C++ test programs; clang insists
    # on the very same command line, so there each program builds its own.
    set(c_sources ${ARG_SOURCES})
    list(FILTER c_sources INCLUDE REGEX "\\.c$")
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT c_sources)
      tarnwick_test_pch()
      target_precompile_headers(${name} REUSE_FROM tw_test_pch)
      # -pthread defines _REENTRANT, which the header must agree on; Cairo's
      # and GLib's flags bring it to some programs, so every one gets it.
      # Should the shared header still not fit a program, it compiles
      # without it.
      target_compile_options(${name} PRIVATE -pthread -Wno-error=invalid-pch)
    else()
      target_precompile_headers(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h$<ANGLE-R>>"
                                "$<$<COMPILE_LANGUAGE:CXX>:<gmock/gmock.h$<ANGLE-R>>")
    endif()
    # Through a precompiled header GCC 12 no longer keeps its false -Warray-bounds
    # reports inside std::string quiet (the same family as -Wrestrict above).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${name} PRIVATE -Wno-error=array-bounds)
    endif()
  endif()
  # No fuzz target runs a test program's own code: libFuzzer's counters and
  # comparison hooks there would only slow the per-sample checks of every
  # sanitizer test. ASan and UBSan still check it.
  if(TARNWICK_FUZZ)
    target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  add_dependencies(tests_all ${name})
  if(TARNWICK_TEST_PER_PROGRAM)
    # Under the sanitizers starting a program costs more than most of its
    # cases: the sanitizer pass starts each program once, not once a case.
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "TARNWICK_TEST=1")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "TARNWICK_TEST=1")
  endif()
endfunction()

# tarnwick_check_links(TARGETS a b ... FORBIDDEN x y ... WHY "reason")
# Fails the configure step (and so the build) when any of TARGETS links one
# of FORBIDDEN, directly or through another library. Call it after every
# folder has declared its links.
function(tarnwick_check_links)
  cmake_parse_arguments(ARG "" "WHY" "TARGETS;FORBIDDEN" ${ARGN})
  foreach(root IN LISTS ARG_TARGETS)
    set(seen "")
    set(pending ${root})
    while(pending)
      list(POP_FRONT pending current)
      if(current IN_LIST seen OR NOT TARGET ${current})
        continue()
      endif()
      list(APPEND seen ${current})
      get_target_property(type ${current} TYPE)
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${current} LINK_LIBRARIES)
        if(direct)
          list(APPEND links ${direct})
        endif()
      endif()
      get_target_property(exported ${current} INTERFACE_LINK_LIBRARIES)
      if(exported)
        list(APPEND links ${exported})
      endif()
      foreach(link IN LISTS links)
        if(link IN_LIST ARG_FORBIDDEN)
          message(FATAL_ERROR "${root} must not link ${link} (through ${current}): ${ARG_WHY}")
        endif()
        list(APPEND pending ${link})
      endforeach()
    endwhile()
  endforeach()
endfunction()

# tarnwick_version_marker(target): compiles the installer's version marker
# into an installable binary (the plug-in module, the stand-alone program).
function(tarnwick_version_marker target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/kvclap/VersionMarker.cpp)
endfunction()
