# The prefixes scripts/setup installs raylib into, named after our patch
# series for it (patches/raylib/series and the patches it lists, in order):
# the first 12 hex digits of their SHA-256, the same rule as scripts/setup's.
#   EMAKI_RAYLIB_SERIES_ID  the digits
#   EMAKI_SETUP_PREFIX      GLFW and raylib for the engine
#   EMAKI_FUZZ_PREFIX       raylib for the fuzz targets (sanitized, memory platform)
set(_series_dir "${CMAKE_CURRENT_LIST_DIR}/../patches/raylib")
file(READ "${_series_dir}/series" _series_text)
set(_series_bytes "${_series_text}")
set(_series_files "${_series_dir}/series")
string(REPLACE "\n" ";" _series_lines "${_series_text}")
foreach(_line IN LISTS _series_lines)
  string(STRIP "${_line}" _name)
  if(_name STREQUAL "" OR _name MATCHES "^#")
    continue()
  endif()
  file(READ "${_series_dir}/${_name}" _patch_text)
  string(APPEND _series_bytes "${_patch_text}")
  list(APPEND _series_files "${_series_dir}/${_name}")
endforeach()
string(SHA256 _series_hash "${_series_bytes}")
string(SUBSTRING "${_series_hash}" 0 12 EMAKI_RAYLIB_SERIES_ID)
# Under EMAKI_DEPS_ROOT when set, as scripts/setup installs them.
if(DEFINED ENV{EMAKI_DEPS_ROOT} AND NOT "$ENV{EMAKI_DEPS_ROOT}" STREQUAL "")
  set(_deps_root "$ENV{EMAKI_DEPS_ROOT}")
else()
  set(_deps_root "/opt/emaki-deps")
endif()
set(EMAKI_SETUP_PREFIX "${_deps_root}/glfw-3.4-raylib-6.0-p${EMAKI_RAYLIB_SERIES_ID}")
set(EMAKI_FUZZ_PREFIX "${_deps_root}/raylib-6.0-p${EMAKI_RAYLIB_SERIES_ID}-fuzz")
# A changed series configures again, and so finds the new prefix.
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_series_files})
