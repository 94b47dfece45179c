# Checks the shape of the source tree that the build relies on:
# - a folder of the filter includes only from the folders below it, so every
#   stage imports downwards;
# - no file outside platform/ reaches the platform's internals (the build's
#   include paths already refuse them; this names the file that tries);
# - the resource and control numbers of dialog 104 are defined in one header;
# - reader/ takes from the filter only the QR standard's tables and field
#   arithmetic, never its run, dialog or state.
# Run as: cmake -DSOURCE_DIR=<top> -P check_include_layers.cmake
set(allowed_interface "")
set(allowed_state "interface")
set(allowed_settings "interface;state")
set(allowed_jpeg "interface;state;settings")
set(allowed_qr "")
set(allowed_filter "interface;state;settings;qr")
set(allowed_res "")
set(allowed_ui "interface;state;settings;jpeg;qr;filter;res")
set(allowed_entry "interface;state;settings;jpeg;qr;filter;res;ui")
set(layers interface state settings jpeg qr filter res ui entry)

set(failures "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files "${SOURCE_DIR}/src/${layer}/*.h" "${SOURCE_DIR}/src/${layer}/*.cpp")
  if(NOT files)
    string(APPEND failures "src/${layer}/ has no sources\n")
  endif()
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" target "${line}")
      if(target STREQUAL layer)
        continue()
      endif()
      list(FIND allowed_${layer} "${target}" found)
      if(found EQUAL -1)
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
        string(APPEND failures "${name}: ${line} reaches up from ${layer}/ to ${target}/\n")
      endif()
    endforeach()
  endforeach()
endforeach()

set(internal_headers window_manager.h input_state.h gdi_objects.h fault_points.h headless_backend.h
    automation_hooks.h)
file(GLOB_RECURSE outside "${SOURCE_DIR}/src/*" "${SOURCE_DIR}/host/*" "${SOURCE_DIR}/tests/*.h"
     "${SOURCE_DIR}/tests/*.cpp" "${SOURCE_DIR}/bench/*")
foreach(file IN LISTS outside)
  if(NOT file MATCHES "\\.(h|cpp)$")
    continue()
  endif()
  foreach(header IN LISTS internal_headers)
    file(STRINGS "${file}" hits REGEX "#include \"([a-z_]+/)*${header}\"")
    if(hits)
      file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
      string(APPEND failures "${name} includes the platform's internal ${header}\n")
    endif()
  endforeach()
  file(STRINGS "${file}" ids REGEX "(#define +IDC_|#define +IDD_|#define +IDR_|constexpr [a-zA-Z:_]+ +kId[A-Z])")
  if(ids AND NOT file MATCHES "/src/res/resource_ids\\.h$")
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
    string(APPEND failures "${name} defines resource or control numbers of its own\n")
  endif()
endforeach()

# The headers of the filter that brelvo-read may include, and no other.
set(reader_allowed_filter_headers "qr/symbol_tables.h")
file(GLOB_RECURSE reader_files "${SOURCE_DIR}/reader/*.h" "${SOURCE_DIR}/reader/*.cpp")
foreach(file IN LISTS reader_files)
  file(STRINGS "${file}" includes REGEX "^#include \"[a-z_]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    string(REGEX REPLACE "/.*" "" folder "${header}")
    list(FIND layers "${folder}" of_filter)
    list(FIND reader_allowed_filter_headers "${header}" allowed)
    if(NOT of_filter EQUAL -1 AND allowed EQUAL -1)
      file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
      string(APPEND failures "${name}: ${line} takes from the filter more than its QR tables\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "The source tree's layering is broken:\n${failures}")
endif()
