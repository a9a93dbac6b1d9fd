# The desktop window on a real X server: Xvfb with a 1920 x 1080 screen.
add_executable(video_window_check ${CMAKE_CURRENT_SOURCE_DIR}/video_window/video_window_check.cpp)
target_link_libraries(video_window_check PRIVATE chordvolt_lib)
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME VideoWindow.OnXvfb
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:video_window_check>
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(VideoWindow.OnXvfb PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=x11;SDL_AUDIODRIVER=dummy" TIMEOUT 120)
endif()
