# Which sources make which library. Read by CMakeLists.txt, and by scripts/check-web-subset
# through cmake/PrintWebSubset.cmake, so that the web-subset check compiles exactly what the
# portable engine library and the game are made of. Paths are relative to the source tree
# (TOVEL_ROOT).
#
# The engine's native parts: what only the desktop has (the SDL window and its input, the SDL
# sound device, EGL for offscreen frames, SQLite for the stores) and the desktop programs built
# on them. Every other file under src/platform is the portable engine, which the web build
# compiles as well; a new file is portable unless it is listed here or in the web's list below.
set(TOVEL_NATIVE_SOURCES
  src/platform/app/HeadlessRunner.cpp
  src/platform/app/NativeBackends.cpp
  src/platform/app/SdlInput.cpp
  src/platform/app/SdlWindow.cpp
  src/platform/app/WindowRunner.cpp
  src/platform/audio/SdlAudioBackend.cpp
  src/platform/render/EglContext.cpp
  src/platform/services/SqliteGamesService.cpp
  src/platform/store/SqliteFile.cpp
  src/platform/store/SqlitePreferenceStore.cpp)

# The browser's parts: emscripten's html5, Web Audio and IndexedDB behind the same seams, and
# the loop on the browser's animation frames; only the web build compiles them.
set(TOVEL_WEB_SOURCES
  src/platform/web/WebAudioBackend.cpp
  src/platform/web/WebRunner.cpp
  src/platform/web/WebShareBridge.cpp
  src/platform/web/StbImplementation.cpp
  src/platform/web/WebStorage.cpp
  src/platform/web/WebWindow.cpp)

foreach(source IN LISTS TOVEL_NATIVE_SOURCES TOVEL_WEB_SOURCES)
  if(NOT EXISTS "${TOVEL_ROOT}/${source}")
    message(FATAL_ERROR "cmake/TovelSources.cmake lists ${source}, which does not exist")
  endif()
endforeach()

# Globs are re-checked at build time in a configured tree; a script has no build to re-check.
if(CMAKE_SCRIPT_MODE_FILE)
  set(tovel_glob_flags "")
else()
  set(tovel_glob_flags CONFIGURE_DEPENDS)
endif()

file(GLOB_RECURSE TOVEL_PORTABLE_SOURCES RELATIVE "${TOVEL_ROOT}" ${tovel_glob_flags}
  "${TOVEL_ROOT}/src/platform/*.cpp")
list(REMOVE_ITEM TOVEL_PORTABLE_SOURCES ${TOVEL_NATIVE_SOURCES} ${TOVEL_WEB_SOURCES})
list(SORT TOVEL_PORTABLE_SOURCES)

# The game's own components; empty folders are skipped until they hold code.
file(GLOB_RECURSE TOVEL_GAME_SOURCES RELATIVE "${TOVEL_ROOT}" ${tovel_glob_flags}
  "${TOVEL_ROOT}/src/puzzle/*.cpp" "${TOVEL_ROOT}/src/level/*.cpp" "${TOVEL_ROOT}/src/hud/*.cpp"
  "${TOVEL_ROOT}/src/menus/*.cpp" "${TOVEL_ROOT}/src/scenes/*.cpp"
  "${TOVEL_ROOT}/src/services/*.cpp" "${TOVEL_ROOT}/src/levels/*.cpp")
list(APPEND TOVEL_GAME_SOURCES src/app/GameTypes.cpp)
list(SORT TOVEL_GAME_SOURCES)
