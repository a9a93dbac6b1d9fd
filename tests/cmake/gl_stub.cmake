# Stand-ins for the handheld's libopengles_lite.so, each in its own folder so a test can run
# the GL binding with that folder as the working directory:
#   gl_stub_nodisplay/  every entry point, but no EGL display;
#   gl_stub_missing/    the same without glTexEnvi.
foreach(variant nodisplay missing)
  add_library(gl_stub_${variant} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/gl_stub/gl_stub.c)
  set_target_properties(gl_stub_${variant} PROPERTIES
    OUTPUT_NAME opengles_lite
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/gl_stub_${variant})
  add_dependencies(chordvolt_tests gl_stub_${variant})
endforeach()
target_compile_definitions(gl_stub_missing PRIVATE glTexEnvi=glTexEnvi_left_out)
