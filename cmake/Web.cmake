# The browser build (emcmake cmake -S . -B build-web): the engine and its
# entry compiled by emscripten into emaki.js and emaki.wasm, against the
# raylib (PLATFORM_WEB, WebGL 1) and Lua that scripts/setup --web builds.
# The page around them comes from scripts/package --web. Single-threaded:
# no image prediction, videos through the page's <video> element.
#
# The prefix is named after both patch series (patches/raylib, then
# patches/raylib-web), the same rule as scripts/setup's (cmake/RaylibPatches.cmake).
emaki_patch_series_id("${CMAKE_CURRENT_LIST_DIR}/../patches/raylib-web" EMAKI_WEB_SERIES_ID)
get_filename_component(_deps_root "${EMAKI_SETUP_PREFIX}" DIRECTORY)
set(EMAKI_WEB_PREFIX "${_deps_root}/web-raylib-6.0-p${EMAKI_RAYLIB_SERIES_ID}-w${EMAKI_WEB_SERIES_ID}-lua-5.3"
    CACHE PATH "Prefix holding the browser's raylib and Lua (scripts/setup --web)")
if(NOT EXISTS "${EMAKI_WEB_PREFIX}/lib/libraylib.a" OR NOT EXISTS "${EMAKI_WEB_PREFIX}/lib/liblua.a")
  message(FATAL_ERROR "the browser's raylib and Lua are not in ${EMAKI_WEB_PREFIX}: run scripts/setup --web")
endif()

# Exceptions are caught as on the desktop (emscripten's default aborts).
add_compile_options(-Wall -Wextra -fexceptions)
add_link_options(-fexceptions)

file(GLOB_RECURSE EMAKI_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/source/*.cpp")
# The browser's sides of the platform seams replace the desktop's.
list(FILTER EMAKI_SOURCES EXCLUDE REGEX "/source/(graphics/playback|system/platform)\\.cpp$")
list(FILTER EMAKI_SOURCES EXCLUDE REGEX "_windows\\.cpp$")
add_executable(emaki ${EMAKI_SOURCES})
target_compile_options(emaki PRIVATE -Wshadow)
target_include_directories(emaki PRIVATE "${CMAKE_SOURCE_DIR}/source" "${EMAKI_WEB_PREFIX}/include")
target_compile_definitions(emaki PRIVATE EMAKI_VERSION="${PROJECT_VERSION}")
target_link_libraries(emaki PRIVATE "${EMAKI_WEB_PREFIX}/lib/libraylib.a" "${EMAKI_WEB_PREFIX}/lib/liblua.a")
# Asyncify lets the engine's own loops (frames, playVideo inside a script
# call) yield to the browser; the stack it saves grows with Lua's calls.
# IDBFS keeps the player's data folder in IndexedDB (the page mounts it).
target_link_options(emaki PRIVATE -lidbfs.js
  -sUSE_GLFW=3 -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sTOTAL_STACK=5242880 -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=1 -sDISABLE_EXCEPTION_CATCHING=0
  "-sEXPORTED_RUNTIME_METHODS=['FS']")
