# The score server's own tests (Python standard library only), run through ctest.
find_program(CHORDVOLT_PYTHON3 python3)
if(CHORDVOLT_PYTHON3)
  add_test(NAME score_server_tests
    COMMAND ${CHORDVOLT_PYTHON3} -B -m unittest discover -s ${CMAKE_SOURCE_DIR}/tests/server -p "test_*.py")
  set_tests_properties(score_server_tests PROPERTIES
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1" TIMEOUT 120)
endif()
