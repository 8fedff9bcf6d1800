# Toolchain for Windows (64-bit) with Debian's mingw-w64, the posix-threads
# compilers (std::thread and std::mutex need them):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/Windows.cmake
# scripts/setup --windows builds GLFW, raylib and Lua with it too, and
# CMakeLists.txt then takes the Windows build from cmake/WindowsBuild.cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(EMAKI_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${EMAKI_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${EMAKI_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${EMAKI_MINGW}-windres)
set(CMAKE_AR ${EMAKI_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${EMAKI_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")
# Headers and libraries come from mingw's tree and the prefixes named on the
# command line, never from the build machine's /usr; programs from the build
# machine.
set(CMAKE_FIND_ROOT_PATH /usr/${EMAKI_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
