# Some tests start the game program itself (as a player would, from another folder).
add_dependencies(chordvolt_tests chordvolt)
target_compile_definitions(chordvolt_tests PRIVATE CHORDVOLT_GAME_PROGRAM="$<TARGET_FILE:chordvolt>")
