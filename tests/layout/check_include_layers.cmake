# Checks the shape of the source tree that the build relies on:
# - a folder of the filter includes only from the folders below it, so every
#   stage imports downwards;
# - no file outside platform/ reaches the platform's internals (the build's
#   include paths already refuse most of them; this names the file that tries),
#   and the GTK back end reaches the window manager only through the seam's
#   header, like a back end from outside;
# - nothing that ships includes the fault switches of platform/testing/;
# - the resource and control numbers of dialog 104 are defined in one header;
# - reader/ takes from the filter only the QR standard's tables and field
#   arithmetic, never its run, dialog or state.
# Run as: cmake -DSOURCE_DIR=<top> -P check_include_layers.cmake
cmake_policy(SET CMP0057 NEW)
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

# The platform's internal headers are every header of its implementation
# (linux/), of the back ends built into it or loaded beside it, and the hand-over
# to automation; the seam's own headers in backends/ are public to back ends.
file(GLOB_RECURSE internal_paths "${SOURCE_DIR}/platform/linux/*.h" "${SOURCE_DIR}/platform/backends/*/*.h")
list(APPEND internal_paths "${SOURCE_DIR}/platform/automation/automation_hooks.h")
set(internal_headers "")
foreach(path IN LISTS internal_paths)
  get_filename_component(header "${path}" NAME)
  list(APPEND internal_headers "${header}")
endforeach()
foreach(expected window_manager.h fault_points.h gtk_views.h headless_backend.h automation_hooks.h)
  if(NOT expected IN_LIST internal_headers)
    string(APPEND failures "the platform's internal ${expected} is not where this check looks\n")
  endif()
endforeach()
# The fault switches and probes: only the tests and the tests' build of the
# platform library include them.
set(testing_headers test_switches.h test_probes.h)

file(GLOB_RECURSE outside "${SOURCE_DIR}/src/*" "${SOURCE_DIR}/host/*" "${SOURCE_DIR}/host-common/*"
     "${SOURCE_DIR}/host-windows/*" "${SOURCE_DIR}/reader/*" "${SOURCE_DIR}/tests/*.h" "${SOURCE_DIR}/tests/*.cpp"
     "${SOURCE_DIR}/bench/*")
# A back end of its own library sees the window manager through the seam only,
# as a back end from outside would.
file(GLOB_RECURSE loaded_backends "${SOURCE_DIR}/platform/backends/gtk/*")
foreach(file IN LISTS loaded_backends)
  if(NOT file MATCHES "\\.(h|cpp)$")
    continue()
  endif()
  foreach(header IN LISTS internal_headers)
    get_filename_component(own_folder "${file}" DIRECTORY)
    if(EXISTS "${own_folder}/${header}")
      continue()
    endif()
    file(STRINGS "${file}" hits REGEX "#include \"([a-z_]+/)*${header}\"")
    if(hits)
      file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
      string(APPEND failures "${name} reaches past the back-end seam to the platform's internal ${header}\n")
    endif()
  endforeach()
endforeach()
# Nothing that ships includes the testing room.
file(GLOB_RECURSE shipped "${SOURCE_DIR}/src/*" "${SOURCE_DIR}/host/*" "${SOURCE_DIR}/host-common/*"
     "${SOURCE_DIR}/host-windows/*" "${SOURCE_DIR}/reader/*" "${SOURCE_DIR}/platform/linux/*"
     "${SOURCE_DIR}/platform/backends/*" "${SOURCE_DIR}/platform/automation/*" "${SOURCE_DIR}/platform/windows_build/*")
foreach(file IN LISTS shipped)
  if(NOT file MATCHES "\\.(h|cpp)$")
    continue()
  endif()
  foreach(header IN LISTS testing_headers)
    file(STRINGS "${file}" hits REGEX "#include \"([a-z_]+/)*${header}\"")
    if(hits)
      file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
      string(APPEND failures "${name} ships but includes the fault switches' ${header}\n")
    endif()
  endforeach()
endforeach()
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
