# Pictures of the result screen at the desktop window's 960 x 720 (and the handheld's 320 x 240)
# for a person to look at, written into build/screenshots.
add_executable(results_shots ${CMAKE_CURRENT_SOURCE_DIR}/play_screen/results_shots.cpp)
target_link_libraries(results_shots PRIVATE chordvolt_testkit)
target_compile_definitions(results_shots PRIVATE CHORDVOLT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_test(NAME ResultsScreen.Screenshots
         COMMAND results_shots ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(ResultsScreen.Screenshots PROPERTIES
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy" TIMEOUT 120)
