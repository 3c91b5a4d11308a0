# The libFuzzer targets (tests/fuzz): built only with TRAWLIX_FUZZ=ON and
# clang, in a build folder of their own (scripts/fuzz uses build-fuzz). The
# libraries are instrumented for coverage so the fuzzers can steer by it.
option(TRAWLIX_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(TRAWLIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TRAWLIX_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
  endif()
  foreach(target ${TRAWLIX_LAYER_TARGETS})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()
endif()
