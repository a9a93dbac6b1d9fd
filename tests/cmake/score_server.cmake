# The score server: its own tests (Python standard library only) through ctest, and the path of
# the interpreter for the end-to-end test that starts the real server.
find_program(CHORDVOLT_PYTHON3 python3)
if(CHORDVOLT_PYTHON3)
  # Resolve wrappers (pyenv shims and the like) to the interpreter itself: starts much faster.
  execute_process(COMMAND ${CHORDVOLT_PYTHON3} -c "import sys; print(sys.executable)"
                  OUTPUT_VARIABLE CHORDVOLT_PYTHON3_EXE OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT CHORDVOLT_PYTHON3_EXE)
    set(CHORDVOLT_PYTHON3_EXE ${CHORDVOLT_PYTHON3})
  endif()
  target_compile_definitions(chordvolt_tests PRIVATE CHORDVOLT_PYTHON3="${CHORDVOLT_PYTHON3_EXE}")
  add_test(NAME score_server_tests
    COMMAND ${CHORDVOLT_PYTHON3_EXE} -B -m unittest discover -s ${CMAKE_SOURCE_DIR}/tests/server -p "test_*.py")
  set_tests_properties(score_server_tests PROPERTIES
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1" TIMEOUT 120)
endif()
