# Pictures of the practice screens (set-up, section list, a pass result) at the desktop
# window's 960 x 720, written into build/screenshots for a person to look at.
add_executable(practice_shots ${CMAKE_CURRENT_SOURCE_DIR}/practice_screens/practice_shots.cpp)
target_link_libraries(practice_shots PRIVATE chordvolt_testkit)
target_compile_definitions(practice_shots PRIVATE CHORDVOLT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_test(NAME PracticeScreens.Screenshots
         COMMAND practice_shots ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(PracticeScreens.Screenshots PROPERTIES
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy" TIMEOUT 120)
