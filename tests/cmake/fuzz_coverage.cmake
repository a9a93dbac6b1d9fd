# libFuzzer only steers by the coverage of instrumented code: build the game library that the
# fuzz targets link with the fuzzer's coverage instrumentation too (without its main).
if(CHORDVOLT_FUZZ)
  target_compile_options(chordvolt_lib PRIVATE -fsanitize=fuzzer-no-link)
endif()
