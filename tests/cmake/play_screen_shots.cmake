# Pictures of the play screen at the desktop window's 960 x 720 (and the handheld's 320 x 240)
# for a person to look at, written into build/screenshots.
add_executable(play_screen_shots ${CMAKE_CURRENT_SOURCE_DIR}/play_screen/play_screen_shots.cpp)
target_link_libraries(play_screen_shots PRIVATE chordvolt_testkit)
target_compile_definitions(play_screen_shots PRIVATE CHORDVOLT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_test(NAME PlayScreen.Screenshots
         COMMAND play_screen_shots ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(PlayScreen.Screenshots PROPERTIES
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy" TIMEOUT 120)
