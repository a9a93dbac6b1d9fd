# Pictures of a band's set-up screen (three players joined) and result screen at 960 x 720 (and
# 320 x 240) for a person to look at, written into build/screenshots.
add_executable(band_shots ${CMAKE_CURRENT_SOURCE_DIR}/play_screen/band_shots.cpp)
target_link_libraries(band_shots PRIVATE chordvolt_testkit)
target_compile_definitions(band_shots PRIVATE CHORDVOLT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_test(NAME BandScreens.Screenshots
         COMMAND band_shots ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(BandScreens.Screenshots PROPERTIES
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy" TIMEOUT 120)
