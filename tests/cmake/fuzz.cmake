# libFuzzer targets: tests/fuzz/<name>.cpp becomes fuzz-<name> (clang, address sanitizer).
# tools/test.sh builds them in their own tree and runs each for a bounded time.
if(CHORDVOLT_FUZZ)
  file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(src ${FUZZ_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(fuzz-${name} ${src})
    target_compile_options(fuzz-${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz-${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz-${name} PRIVATE chordvolt_lib)
  endforeach()
endif()
