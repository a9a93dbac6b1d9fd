# Copies the shipped data into the game folder without undoing what the player did there:
#   cmake -DDATA=<data folder> -DGAME=<game folder> -P assemble_game.cmake
#
# The game folder's ".shipped" lists each shipped file with the checksum it had when it was last
# copied. A shipped file is copied when the game folder lacks it or when the shipped file changed
# since that copy; otherwise the game folder's file stays as it is, so a sound or picture the
# player put in its place survives. When both the shipped file and the player's file changed,
# the player's version is kept beside the new one as "<name>.player". Nothing is ever deleted.
cmake_minimum_required(VERSION 3.18)
if(NOT DATA OR NOT GAME)
  message(FATAL_ERROR "usage: cmake -DDATA=<data folder> -DGAME=<game folder> -P assemble_game.cmake")
endif()

set(manifest "${GAME}/.shipped")
file(MAKE_DIRECTORY "${GAME}")

# The last copies: one line "<sha256> <path>" each. Paths may hold spaces, so each is looked up
# by a variable named after its hash.
if(EXISTS "${manifest}")
  file(STRINGS "${manifest}" lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9a-f]+) (.+)$")
      string(MD5 id "${CMAKE_MATCH_2}")
      set("copied_${id}" "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

file(GLOB_RECURSE shipped LIST_DIRECTORIES false RELATIVE "${DATA}" "${DATA}/*")
list(SORT shipped)
set(record "")
set(added 0)
set(updated 0)
foreach(path IN LISTS shipped)
  file(SHA256 "${DATA}/${path}" now)
  string(MD5 id "${path}")
  set(before "${copied_${id}}")
  set(target "${GAME}/${path}")
  if(NOT EXISTS "${target}")
    configure_file("${DATA}/${path}" "${target}" COPYONLY)
    math(EXPR added "${added} + 1")
  elseif(before STREQUAL "")
    # A game folder from before this list existed: whatever differs may be the player's own.
    file(SHA256 "${target}" mine)
    if(NOT mine STREQUAL now)
      message(STATUS "kept your ${path}")
    endif()
  elseif(NOT before STREQUAL now)
    file(SHA256 "${target}" mine)
    if(NOT mine STREQUAL before AND NOT mine STREQUAL now)
      configure_file("${target}" "${target}.player" COPYONLY)
      message(STATUS "updated ${path}; your version is now ${path}.player")
    endif()
    configure_file("${DATA}/${path}" "${target}" COPYONLY)
    math(EXPR updated "${updated} + 1")
  endif()
  string(APPEND record "${now} ${path}\n")
endforeach()
file(WRITE "${manifest}" "${record}")
message(STATUS "game folder ${GAME}: ${added} shipped files added, ${updated} updated")
