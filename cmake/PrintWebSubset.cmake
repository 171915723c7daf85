# Prints, one a line, the sources the web build compiles: the portable engine library, the
# browser's own parts and the game (cmake/TovelSources.cmake). Run from anywhere: cmake -P cmake/PrintWebSubset.cmake
get_filename_component(TOVEL_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
include("${CMAKE_CURRENT_LIST_DIR}/TovelSources.cmake")
list(JOIN TOVEL_PORTABLE_SOURCES "\n" portable)
list(JOIN TOVEL_WEB_SOURCES "\n" web)
list(JOIN TOVEL_GAME_SOURCES "\n" game)
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${portable}\n${web}\n${game}")
