# The inspector tests run the chordvolt-inspect program: build it before the test program.
if(TARGET chordvolt-inspect)
  add_dependencies(chordvolt_tests chordvolt-inspect)
endif()
