# Checks the layering rules the folders' READMEs state, by the #include lines
# of the sources:
#   - nothing under platform/ includes from editor/, setup/, remover/ or batch/;
#   - nothing under platform/win32 includes a header of platform/afx;
#   - platform/win32/types includes only the standard library;
#   - the display-free framework core (platform/afx, not gui/) includes no Qt
#     and, of the operating-system layer, only its types;
#   - the picture core (editor/documents, editor/engine) includes no Qt and
#     nothing of the windowed framework or the operating-system layer but its
#     types;
#   - the framework names no program: no "Morvane", no MORVANE_ variable.
# Run as: cmake -DSOURCE_DIR=<repository> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# The header file names of a folder tree, without their folders.
function(header_names out)
  set(names "")
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE headers RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${dir}/*.h")
    foreach(h IN LISTS headers)
      get_filename_component(name "${h}" NAME)
      list(APPEND names "${name}")
    endforeach()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(sources_of out)
  set(files "")
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${dir}/*.h" "${SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

set(violations "")

# Reports every quoted include of one of the forbidden header names, and, with
# NO_QT, every include of a Qt header.
function(check rule files forbidden)
  cmake_parse_arguments(ARG "NO_QT;STD_ONLY" "" "ALLOW" ${ARGN})
  foreach(f IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${f}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        get_filename_component(name "${CMAKE_MATCH_1}" NAME)
        if(ARG_STD_ONLY OR (name IN_LIST forbidden AND NOT name IN_LIST ARG_ALLOW))
          list(APPEND violations "${rule}: ${f}: ${line}")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<(Q[^>]*)>")
        if(ARG_NO_QT OR ARG_STD_ONLY)
          list(APPEND violations "${rule}: ${f}: ${line}")
        endif()
      endif()
    endforeach()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

header_names(program_headers editor setup remover batch)
header_names(afx_headers platform/afx)
header_names(afx_gui_headers platform/afx/gui)
header_names(win32_headers platform/win32)

sources_of(platform_sources platform)
check("platform/ uses no program" "${platform_sources}" "${program_headers}")

sources_of(win32_sources platform/win32)
check("platform/win32 sits under the framework" "${win32_sources}" "${afx_headers}")

sources_of(types_sources platform/win32/types)
check("platform/win32/types is standard C++ only" "${types_sources}" "" STD_ONLY)

file(GLOB afx_core_sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/platform/afx/*.h" "${SOURCE_DIR}/platform/afx/*.cpp")
check("the framework core is display-free" "${afx_core_sources}" "${afx_gui_headers};${win32_headers}"
      NO_QT ALLOW wintypes.h)

sources_of(picture_core_sources editor/documents editor/engine)
check("the picture core is display-free" "${picture_core_sources}" "${afx_gui_headers};${win32_headers}"
      NO_QT ALLOW wintypes.h)

sources_of(afx_sources platform/afx)
foreach(f IN LISTS afx_sources)
  file(STRINGS "${SOURCE_DIR}/${f}" named REGEX "Morvane|MORVANE_")
  foreach(line IN LISTS named)
    list(APPEND violations "the framework names no program: ${f}: ${line}")
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "Layering rules broken:\n${text}")
endif()
list(LENGTH platform_sources n)
message(STATUS "Layering rules hold (${n} platform sources read)")
