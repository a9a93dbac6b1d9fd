# The score server: its own tests through ctest, and the path of the interpreter for the
# end-to-end test that starts the real server.
find_program(CHORDVOLT_PYTHON3 python3)
if(CHORDVOLT_PYTHON3)
  # Resolve wrappers (pyenv shims and the like) to the interpreter itself: starts much faster.
  execute_process(COMMAND ${CHORDVOLT_PYTHON3} -c "import sys; print(sys.executable)"
                  OUTPUT_VARIABLE CHORDVOLT_PYTHON3_EXE OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT CHORDVOLT_PYTHON3_EXE)
    set(CHORDVOLT_PYTHON3_EXE ${CHORDVOLT_PYTHON3})
  endif()
  target_compile_definitions(chordvolt_tests PRIVATE CHORDVOLT_PYTHON3="${CHORDVOLT_PYTHON3_EXE}")

  # The PostgreSQL store needs psycopg2, which Debian's python3-psycopg2 gives /usr/bin/python3
  # only: a python3 earlier in PATH (pyenv and the like) may not see it. The tests run on a
  # throw-away PostgreSQL cluster and a headless Chromium when those are installed.
  if(EXISTS /usr/bin/python3)
    set(CHORDVOLT_SERVER_PYTHON /usr/bin/python3)
  else()
    set(CHORDVOLT_SERVER_PYTHON ${CHORDVOLT_PYTHON3_EXE})
  endif()
  set(server_tests ${CMAKE_SOURCE_DIR}/tests/server)
  # Protocol and process tests on both stores, sharing one PostgreSQL cluster; verified replays
  # with the inspector of this build.
  add_test(NAME score_server_tests
    COMMAND ${CHORDVOLT_SERVER_PYTHON} -B -m unittest test_score_server test_server_process
            test_replays
    WORKING_DIRECTORY ${server_tests})
  # The leaderboard in the browser; screenshots in the build's screenshots folder.
  add_test(NAME score_server_browser
    COMMAND ${CHORDVOLT_SERVER_PYTHON} -B -m unittest test_leaderboard_browser
    WORKING_DIRECTORY ${server_tests})
  # An inspector built with AddressSanitizer reserves far more address space than the bound
  # the server puts on replays, so its runs go without that bound.
  set(server_memory "")
  if(CHORDVOLT_SANITIZE MATCHES "address")
    set(server_memory ";CHORDVOLT_REPLAY_MEMORY_MB=0")
  endif()
  set_tests_properties(score_server_tests score_server_browser PROPERTIES
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;CHORDVOLT_SCREENSHOTS=${CMAKE_BINARY_DIR}/screenshots;CHORDVOLT_INSPECT=$<TARGET_FILE:chordvolt-inspect>${server_memory}"
    TIMEOUT 300)
endif()
