# The web build (the `web` preset, scripts/web): the portable engine, the browser's backends and
# the game, compiled by Debian's emscripten into tovel.js, tovel.wasm and tovel.data (the content
# and the built content as one preloaded package), beside the page's index.html. Single-threaded,
# no exceptions (the code never throws), size-optimised; WebGL 2 only. Debian's header-only
# libraries (GLM, nlohmann/json, fmt, stb) come after emscripten's own headers, never before.
set(TOVEL_HOST_BUILT_CONTENT "" CACHE PATH "A native build's built-content folder")
if(NOT TOVEL_HOST_BUILT_CONTENT OR NOT EXISTS "${TOVEL_HOST_BUILT_CONTENT}/ui/sprites.json")
  message(FATAL_ERROR "The web build takes the UI's built content from a native build: set "
    "TOVEL_HOST_BUILT_CONTENT to that build's built-content folder (scripts/web does)")
endif()

set(TOVEL_ROOT "${PROJECT_SOURCE_DIR}")
include(cmake/TovelSources.cmake)
list(TRANSFORM TOVEL_PORTABLE_SOURCES PREPEND "${TOVEL_ROOT}/")
list(TRANSFORM TOVEL_WEB_SOURCES PREPEND "${TOVEL_ROOT}/")
list(TRANSFORM TOVEL_GAME_SOURCES PREPEND "${TOVEL_ROOT}/")

add_compile_options(-Oz -fno-exceptions -idirafter /usr/include
  # EM_ASM's JavaScript names its arguments $0, $1, ...
  -Wno-dollar-in-identifier-extension -Wno-gnu-zero-variadic-macro-arguments)
add_compile_definitions(FMT_HEADER_ONLY GLM_ENABLE_EXPERIMENTAL)

add_library(tovel_engine STATIC ${TOVEL_PORTABLE_SOURCES} ${TOVEL_WEB_SOURCES})
# The data package puts the built content here.
set_source_files_properties(${TOVEL_ROOT}/src/platform/assets/Assets.cpp PROPERTIES
  COMPILE_DEFINITIONS "TOVEL_BUILT_CONTENT_DIR=\"/built-content\"")
target_include_directories(tovel_engine PUBLIC src)

add_library(tovel_game STATIC ${TOVEL_GAME_SOURCES})
target_link_libraries(tovel_game PUBLIC tovel_engine)

add_executable(tovel src/app/WebMain.cpp)
set_target_properties(tovel PROPERTIES SUFFIX ".js")
target_link_libraries(tovel PRIVATE tovel_game)
file(GLOB_RECURSE tovel_web_content CONFIGURE_DEPENDS "${TOVEL_ROOT}/content/*")
target_link_options(tovel PRIVATE
  -Oz
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sEXIT_RUNTIME=0
  -sDISABLE_EXCEPTION_CATCHING=1
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
  -lidbfs.js -lhtml5.js
  # SHELL: keeps CMake from folding the second --preload-file into the first. The UI's SVG
  # sources stay out: the game reads the atlas the host tool made of them.
  "SHELL:--preload-file ${TOVEL_ROOT}/content@/content"
  "SHELL:--exclude-file *.svg"
  "SHELL:--preload-file ${TOVEL_HOST_BUILT_CONTENT}@/built-content")
set_property(TARGET tovel APPEND PROPERTY LINK_DEPENDS ${tovel_web_content})

# The page beside the program.
add_custom_command(TARGET tovel POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${TOVEL_ROOT}/src/platform/web/index.html
    ${CMAKE_BINARY_DIR}/index.html
  VERBATIM)
