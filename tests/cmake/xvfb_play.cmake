# A song played in the real game under a virtual X server with real key events: main menu,
# song list and folder, stage menu, set-up, the song, the results and back. Screenshots land in
# build/xvfb_play.
add_test(NAME xvfb_play
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/xvfb_play.sh $<TARGET_FILE:chordvolt>
          ${CMAKE_SOURCE_DIR}/data ${CMAKE_BINARY_DIR}/xvfb_play ${CMAKE_SOURCE_DIR})
set_tests_properties(xvfb_play PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE ENVIRONMENT "SDL_AUDIODRIVER=dummy")
