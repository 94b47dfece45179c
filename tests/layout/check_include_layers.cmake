# Checks the shape of the source tree that the build relies on:
# - a folder of the filter includes only from the folders below it, so every
#   stage imports downwards;
# - no file outside platform/ reaches the platform's internals (the build's
#   include paths already refuse most of them; this names the file that tries),
#   and the GTK and web back ends reach the window manager only through the
#   seam's header, like a back end from outside;
# - nothing that ships includes the fault switches of platform/testing/;
# - the resource and control numbers of dialog 104 are defined in one header;
# - the hosts (host/, host-common/, host-windows/, host-web/) take from the filter only the
#   host interface, the dialog's identifiers and the settings description;
# - reader/ takes from the filter only the QR standard's tables and field
#   arithmetic, never its run, dialog or state;
# - the reader's library (its stage folders) includes nothing of the reader's
#   program/, nor of common/ but the libjpeg error adapter, nor the QR
#   libraries', GdkPixbuf's or GLib's headers: it builds for the web with
#   libjpeg alone;
# - common/, shared by brelvo and brelvo-read, includes only from itself; the
#   filter takes from it only the pieces it is built with on every face (the
#   libjpeg error adapter), and those include nothing but the C++ library and
#   libjpeg, so that the Windows and the web builds compile them as they are;
# - no two files of src/ui/ include each other's headers: what two of them
#   both need lives in a third.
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
# The folders of common/ that the filter may include, and which layers may.
set(filter_common_folders jpeg_errors)
set(allowed_common_jpeg "jpeg_errors")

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
      if(target STREQUAL "common")
        string(REGEX REPLACE "^#include \"common/([a-z_]+)/.*" "\\1" piece "${line}")
        if(NOT piece IN_LIST allowed_common_${layer})
          file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
          string(APPEND failures "${name}: ${line} takes from common/ what the filter is not built with\n")
        endif()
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

# The files of src/ui/ by their stem (a header and its source are one file).
file(GLOB ui_files "${SOURCE_DIR}/src/ui/*.h" "${SOURCE_DIR}/src/ui/*.cpp")
set(ui_edges "")
foreach(file IN LISTS ui_files)
  get_filename_component(from "${file}" NAME_WE)
  file(STRINGS "${file}" includes REGEX "^#include \"ui/[a-z_]+\\.h\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"ui/([a-z_]+)\\.h\".*" "\\1" to "${line}")
    if(NOT to STREQUAL from)
      list(APPEND ui_edges "${from}>${to}")
    endif()
  endforeach()
endforeach()
foreach(edge IN LISTS ui_edges)
  string(REPLACE ">" ";" ends "${edge}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  if("${to}>${from}" IN_LIST ui_edges AND from STRLESS to)
    string(APPEND failures "src/ui/${from} and src/ui/${to} include each other; move what both need to a third file\n")
  endif()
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

# Adds a failure for every file among `files` that includes one of `headers`;
# `means` says what that does.
function(forbid_includes files headers means)
  foreach(file IN LISTS files)
    if(NOT file MATCHES "\\.(h|cpp)$")
      continue()
    endif()
    foreach(header IN LISTS headers)
      file(STRINGS "${file}" hits REGEX "#include \"([a-z_]+/)*${header}\"")
      if(hits)
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
        string(APPEND failures "${name} ${means} ${header}\n")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The web back end is linked into its host's module: web_backend.h is its
# entry for that host, as display_backend.h is a loaded back end's.
list(REMOVE_ITEM internal_headers web_backend.h)
file(GLOB_RECURSE outside "${SOURCE_DIR}/src/*" "${SOURCE_DIR}/host/*" "${SOURCE_DIR}/host-common/*"
     "${SOURCE_DIR}/host-windows/*" "${SOURCE_DIR}/host-web/*.h" "${SOURCE_DIR}/host-web/*.cpp"
     "${SOURCE_DIR}/reader/*" "${SOURCE_DIR}/tests/*.h" "${SOURCE_DIR}/tests/*.cpp" "${SOURCE_DIR}/bench/*")
forbid_includes("${outside}" "${internal_headers}" "includes the platform's internal")
# A back end of its own library sees the window manager through the seam only,
# as a back end from outside would; its own folder's headers are its own.
foreach(backend gtk web)
  file(GLOB_RECURSE backend_files "${SOURCE_DIR}/platform/backends/${backend}/*")
  file(GLOB own_headers RELATIVE "${SOURCE_DIR}/platform/backends/${backend}"
       "${SOURCE_DIR}/platform/backends/${backend}/*.h")
  set(beyond_seam ${internal_headers})
  list(REMOVE_ITEM beyond_seam ${own_headers})
  forbid_includes("${backend_files}" "${beyond_seam}" "reaches past the back-end seam to the platform's internal")
endforeach()
# Nothing that ships includes the testing room.
file(GLOB_RECURSE shipped "${SOURCE_DIR}/src/*" "${SOURCE_DIR}/host/*" "${SOURCE_DIR}/host-common/*"
     "${SOURCE_DIR}/host-windows/*" "${SOURCE_DIR}/host-web/*.h" "${SOURCE_DIR}/host-web/*.cpp" "${SOURCE_DIR}/reader/*" "${SOURCE_DIR}/platform/linux/*"
     "${SOURCE_DIR}/platform/backends/*" "${SOURCE_DIR}/platform/automation/*" "${SOURCE_DIR}/platform/windows_build/*")
forbid_includes("${shipped}" "${testing_headers}" "ships but includes the fault switches'")
foreach(file IN LISTS outside)
  if(NOT file MATCHES "\\.(h|cpp)$")
    continue()
  endif()
  file(STRINGS "${file}" ids REGEX "(#define +IDC_|#define +IDD_|#define +IDR_|constexpr [a-zA-Z:_]+ +kId[A-Z])")
  if(ids AND NOT file MATCHES "/src/res/resource_ids\\.h$")
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
    string(APPEND failures "${name} defines resource or control numbers of its own\n")
  endif()
endforeach()

# Adds a failure for every file under the folders `rooms` that includes a
# header of the filter other than those listed in `allowed`; `means` says what
# that does.
function(allow_filter_headers rooms allowed means)
  set(room_files "")
  foreach(room IN LISTS rooms)
    file(GLOB_RECURSE found "${SOURCE_DIR}/${room}/*.h" "${SOURCE_DIR}/${room}/*.cpp")
    list(APPEND room_files ${found})
  endforeach()
  foreach(file IN LISTS room_files)
    file(STRINGS "${file}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      string(REGEX REPLACE "/.*" "" folder "${header}")
      list(FIND layers "${folder}" of_filter)
      list(FIND allowed "${header}" listed)
      if(NOT of_filter EQUAL -1 AND listed EQUAL -1)
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
        string(APPEND failures "${name}: ${line} ${means}\n")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The hosts talk to the filter through its two exports, like a real host: they
# take from it only the host interface, the dialog's identifiers and the
# description of the settings file, never its run, dialog code or state.
allow_filter_headers("host;host-common;host-windows;host-web"
  "interface/host_interface.h;res/resource_ids.h;settings/settings_fields.h"
  "takes from the filter more than the host interface, the dialog's identifiers and the settings description")
# The headers of the filter that brelvo-read may include, and no other.
allow_filter_headers("reader" "qr/symbol_tables.h" "takes from the filter more than its QR tables")

# The reader's library: its own stages, the QR tables, the libjpeg error
# adapter and the standard library's and libjpeg's headers, nothing else.
set(reader_library_stages picture finding sampling decoding joining)
foreach(stage IN LISTS reader_library_stages)
  file(GLOB_RECURSE stage_files "${SOURCE_DIR}/reader/${stage}/*.h" "${SOURCE_DIR}/reader/${stage}/*.cpp")
  if(NOT stage_files)
    string(APPEND failures "reader/${stage}/ has no sources\n")
  endif()
  foreach(file IN LISTS stage_files)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
    file(STRINGS "${file}" quoted REGEX "^#include \"")
    foreach(line IN LISTS quoted)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      string(REGEX REPLACE "^reader/([a-z_]+)/.*" "\\1" stage_of "${header}")
      if(NOT header STREQUAL "qr/symbol_tables.h" AND NOT header STREQUAL "common/jpeg_errors/jpeg_errors.h"
         AND NOT stage_of IN_LIST reader_library_stages)
        string(APPEND failures "${name}: ${line} reaches out of the reader's library\n")
      endif()
    endforeach()
    file(STRINGS "${file}" foreign REGEX "^#include <([Zz][Xx]ing|zbar|gdk|glib|gio|gobject|gtk)[/.>-]")
    foreach(line IN LISTS foreign)
      string(APPEND failures "${name}: ${line} ties the reader's library to a library it must not need\n")
    endforeach()
  endforeach()
endforeach()

file(GLOB_RECURSE shared "${SOURCE_DIR}/common/*.h" "${SOURCE_DIR}/common/*.cpp")
foreach(file IN LISTS shared)
  file(STRINGS "${file}" includes REGEX "^#include \"[a-z_]+/")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "^#include \"common/")
      file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
      string(APPEND failures "${name}: ${line} reaches out of common/\n")
    endif()
  endforeach()
endforeach()

# What the filter takes from common/ is built on every face: only the C++
# library's headers and libjpeg's.
foreach(piece IN LISTS filter_common_folders)
  file(GLOB_RECURSE piece_files "${SOURCE_DIR}/common/${piece}/*.h" "${SOURCE_DIR}/common/${piece}/*.cpp")
  if(NOT piece_files)
    string(APPEND failures "common/${piece}/, which the filter uses, has no sources\n")
  endif()
  foreach(file IN LISTS piece_files)
    file(STRINGS "${file}" includes REGEX "^#include <")
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "^#include <(c[a-z]+|jpeglib\\.h)>")
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
        string(APPEND failures "${name}: ${line} is more than the filter's every face has\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "The source tree's layering is broken:\n${failures}")
endif()
