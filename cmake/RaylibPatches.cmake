# The prefixes scripts/setup installs raylib into, named after our patch
# series for it (patches/raylib/series and the patches it lists, in order):
# the first 12 hex digits of their SHA-256, the same rule as scripts/setup's.
#   EMAKI_RAYLIB_SERIES_ID  the digits
#   EMAKI_SETUP_PREFIX      GLFW and raylib for the engine
#   EMAKI_FUZZ_PREFIX       raylib for the fuzz targets (sanitized, memory platform)

# emaki_patch_series_id(DIR OUT): the id of the series in DIR into OUT; a
# changed series configures again. The browser's series (cmake/Web.cmake)
# is named by the same rule.
function(emaki_patch_series_id dir out)
  file(READ "${dir}/series" _text)
  set(_bytes "${_text}")
  set(_files "${dir}/series")
  string(REPLACE "\n" ";" _lines "${_text}")
  foreach(_line IN LISTS _lines)
    string(STRIP "${_line}" _name)
    if(_name STREQUAL "" OR _name MATCHES "^#")
      continue()
    endif()
    file(READ "${dir}/${_name}" _patch_text)
    string(APPEND _bytes "${_patch_text}")
    list(APPEND _files "${dir}/${_name}")
  endforeach()
  string(SHA256 _hash "${_bytes}")
  string(SUBSTRING "${_hash}" 0 12 _id)
  set(${out} "${_id}" PARENT_SCOPE)
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_files})
endfunction()

emaki_patch_series_id("${CMAKE_CURRENT_LIST_DIR}/../patches/raylib" EMAKI_RAYLIB_SERIES_ID)

# Under EMAKI_DEPS_ROOT when set, as scripts/setup installs them.
if(DEFINED ENV{EMAKI_DEPS_ROOT} AND NOT "$ENV{EMAKI_DEPS_ROOT}" STREQUAL "")
  set(_deps_root "$ENV{EMAKI_DEPS_ROOT}")
else()
  set(_deps_root "/opt/emaki-deps")
endif()
set(EMAKI_SETUP_PREFIX "${_deps_root}/glfw-3.4-raylib-6.0-p${EMAKI_RAYLIB_SERIES_ID}")
set(EMAKI_FUZZ_PREFIX "${_deps_root}/raylib-6.0-p${EMAKI_RAYLIB_SERIES_ID}-fuzz")
