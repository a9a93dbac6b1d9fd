# The game started in a virtual X server from an assembled game folder, driven with real key
# events: main menu, back-out, Quit, exit status 0. Screenshots land in build/xvfb_startup.
add_test(NAME xvfb_startup
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/xvfb_startup.sh $<TARGET_FILE:chordvolt>
          ${CMAKE_SOURCE_DIR}/data ${CMAKE_BINARY_DIR}/xvfb_startup)
set_tests_properties(xvfb_startup PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE ENVIRONMENT "SDL_AUDIODRIVER=dummy")
