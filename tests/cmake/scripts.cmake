# Tests of the scripts in tools/ (game folder assembly, the fuzz runner, the benchmark table):
# Python standard library only, each script run on small folders the test makes.
if(CHORDVOLT_PYTHON3_EXE)
  add_test(NAME script_tests
    COMMAND ${CHORDVOLT_PYTHON3_EXE} -B -m unittest discover -s ${CMAKE_SOURCE_DIR}/tests/scripts -p "test_*.py")
  set_tests_properties(script_tests PROPERTIES
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;CMAKE_COMMAND=${CMAKE_COMMAND}" TIMEOUT 120)
endif()
