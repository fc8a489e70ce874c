# Fuzz targets. Each is one source defining
#   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
# (and, if it needs one, LLVMFuzzerInitialize), with a seed corpus kept in the repository.
#
# In every build with the tests, a target is linked with tests/fuzz/StandaloneDriver.cpp, which
# runs the function over the files and folders named on its command line, and its corpus is one
# ctest test, <name>_corpus, labelled "fuzz": every build scripts/test runs (the sanitizer ones
# too) runs every corpus. With -DLQ_FUZZ=ON and clang, every library is instrumented for
# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, and the targets are linked with
# libFuzzer for real fuzzing (the README's Testing section); their corpus test then runs the
# corpus once (-runs=0).

option(LQ_FUZZ "Build the fuzz targets for libFuzzer (clang; instruments every library)" OFF)
if(LQ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LQ_FUZZ needs clang: configure a build folder of its own with CC=clang CXX=clang++")
  endif()
  if(LQ_SANITIZE)
    message(FATAL_ERROR "LQ_FUZZ brings AddressSanitizer and UBSan itself: leave LQ_SANITIZE empty")
  endif()
  if(NOT LQ_BUILD_TESTS)
    message(FATAL_ERROR "The fuzz targets stand among the tests: add -DLQ_BUILD_TESTS=ON")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# lq_add_fuzz_target(<name> SOURCE <file.cpp> LIBS <libraries>... CORPUS <folder>)
# CORPUS is relative to the calling folder; the executable is built into <build>/fuzz.
function(lq_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE;CORPUS" "LIBS" ${ARGN})
  if(NOT ARG_SOURCE OR NOT ARG_CORPUS OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "lq_add_fuzz_target(${name} SOURCE <file> LIBS <libraries>... CORPUS <folder>): ${ARGN}")
  endif()
  get_filename_component(corpus ${ARG_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "The corpus of ${name} is not a folder: ${corpus}")
  endif()
  add_executable(${name} ${ARG_SOURCE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(LQ_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name}_corpus COMMAND ${name} -runs=0 ${corpus})
  else()
    if(NOT TARGET lq_fuzz_driver)
      add_library(lq_fuzz_driver STATIC ${PROJECT_SOURCE_DIR}/tests/fuzz/StandaloneDriver.cpp)
    endif()
    target_link_libraries(${name} PRIVATE lq_fuzz_driver)
    add_test(NAME ${name}_corpus COMMAND ${name} ${corpus})
  endif()
  set_tests_properties(${name}_corpus PROPERTIES LABELS fuzz TIMEOUT 300
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LQ_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
