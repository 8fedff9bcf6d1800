# The Windows build (cmake -DCMAKE_TOOLCHAIN_FILE=cmake/Windows.cmake): the
# engine and its entry cross-compiled by mingw-w64 into one emaki.exe that
# links GLFW, raylib, libopenmpt, Lua and the C++ runtime statically and
# needs only Windows' own DLLs. scripts/setup --windows builds the
# libraries. The Windows sides of the platform seams replace the desktop's
# (system/platform_windows.cpp, system/posix_windows.cpp with the headers of
# system/windows/, graphics/playback_windows.cpp: no videos yet). No tests
# or benchmarks here: tests/windows runs the program under Wine.
get_filename_component(_deps_root "${EMAKI_SETUP_PREFIX}" DIRECTORY)
set(EMAKI_WINDOWS_PREFIX "${_deps_root}/windows-glfw-3.4-raylib-6.0-p${EMAKI_RAYLIB_SERIES_ID}-lua-5.3"
    CACHE PATH "Prefix holding Windows' GLFW, raylib, libopenmpt and Lua (scripts/setup --windows)")
foreach(_lib raylib glfw3 openmpt lua)
  if(NOT EXISTS "${EMAKI_WINDOWS_PREFIX}/lib/lib${_lib}.a")
    message(FATAL_ERROR "Windows' libraries are not in ${EMAKI_WINDOWS_PREFIX}: run scripts/setup --windows")
  endif()
endforeach()
enable_language(RC)

add_compile_options(-Wall -Wextra)

file(GLOB_RECURSE EMAKI_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/source/*.cpp")
list(FILTER EMAKI_SOURCES EXCLUDE REGEX "/source/(graphics/playback|system/platform)\\.cpp$")
list(FILTER EMAKI_SOURCES EXCLUDE REGEX "_web\\.cpp$")
add_executable(emaki ${EMAKI_SOURCES} "${CMAKE_CURRENT_LIST_DIR}/windows/emaki.rc")
target_compile_options(emaki PRIVATE -Wshadow
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/source/system/windows/posix.h>")
target_include_directories(emaki PRIVATE "${CMAKE_SOURCE_DIR}/source" "${CMAKE_SOURCE_DIR}/source/system/windows"
  "${EMAKI_WINDOWS_PREFIX}/include")
# Windows' headers: no min/max macros, nothing of Windows' older APIs.
target_compile_definitions(emaki PRIVATE EMAKI_VERSION="${PROJECT_VERSION}" NOMINMAX WIN32_LEAN_AND_MEAN
  _WIN32_WINNT=0x0A00)
target_link_libraries(emaki PRIVATE
  "${EMAKI_WINDOWS_PREFIX}/lib/libraylib.a" "${EMAKI_WINDOWS_PREFIX}/lib/libglfw3.a"
  "${EMAKI_WINDOWS_PREFIX}/lib/libopenmpt.a" "${EMAKI_WINDOWS_PREFIX}/lib/liblua.a"
  opengl32 gdi32 winmm shell32 user32)
# One exe: the C and C++ runtimes and winpthreads linked in. binmode.o opens
# files in binary mode, as on Linux; rename replaces an existing file, as on
# Linux (system/posix_windows.cpp). A windowed program: no console window
# opens beside the game (its lines still reach a console it is started from
# with output redirected, and Wine's).
target_link_options(emaki PRIVATE -static -static-libgcc -static-libstdc++ -mwindows
  "/usr/x86_64-w64-mingw32/lib/binmode.o" -Wl,--wrap=rename)
install(TARGETS emaki RUNTIME DESTINATION .)
