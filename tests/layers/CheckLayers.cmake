# Checks the layering rules the folders' READMEs state, by the #include lines
# of the sources:
#   - nothing under platform/ includes from editor/, setup/, remover/ or batch/;
#   - nothing under platform/win32 includes a header of platform/afx, and
#     its build names nothing of the framework (no ../afx include folder, no
#     morvane_afx target);
#   - platform/win32/types includes only the standard library;
#   - the display-free framework core (platform/afx, not gui/) includes no Qt
#     and, of the operating-system layer, only its types;
#   - the editor's texts (editor/text) include only the standard library;
#   - the picture core (editor/documents, editor/engine) includes no Qt,
#     nothing of the windowed framework or the operating-system layer but its
#     types, and nothing of the editor above it (view, shell, resources);
#   - the gesture layer (editor/view but the view window) and morvane-batch
#     include no Qt, nothing of the windowed framework, the operating-system
#     layer but its types, the view window, the shell or the resources;
#   - editor/view includes nothing of the shell;
#   - the editor, Setup, Remover and morvane-batch include nothing of each
#     other, except that Remover uses Setup's backdrop and install names;
#     Setup and Remover use nothing of the framework;
#   - the framework names no program: no "Morvane", no MORVANE_ variable;
#   - no production source keeps a callable in a static (a std::function, or
#     a name declared as one, at namespace, class or function scope): what a
#     part of the program is given to call belongs to an object that owns
#     it, so its life and its callers can be seen. The one exception stands
#     in for the keyboard's state, which is the whole process's.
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
header_names(editor_headers editor)
header_names(shell_headers editor/shell)
header_names(resources_headers editor/resources)
header_names(view_headers editor/view)
header_names(setup_headers setup)
header_names(remover_headers remover)
header_names(batch_headers batch)
# The view window and what draws in it; the rest of editor/view is the
# gesture layer.
set(view_window_names MorvaneView ZoomedPicture LoadingRows)
list(TRANSFORM view_window_names APPEND ".h" OUTPUT_VARIABLE view_window_headers)
list(JOIN view_window_names "|" view_window_pattern)

sources_of(platform_sources platform)
check("platform/ uses no program" "${platform_sources}" "${program_headers}")

sources_of(win32_sources platform/win32)
check("platform/win32 sits under the framework" "${win32_sources}" "${afx_headers}")

file(GLOB_RECURSE win32_build RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/platform/win32/CMakeLists.txt"
     "${SOURCE_DIR}/platform/win32/*.cmake")
foreach(f IN LISTS win32_build)
  file(STRINGS "${SOURCE_DIR}/${f}" named REGEX "afx")
  foreach(line IN LISTS named)
    list(APPEND violations "platform/win32 is built without the framework: ${f}: ${line}")
  endforeach()
endforeach()

sources_of(types_sources platform/win32/types)
check("platform/win32/types is standard C++ only" "${types_sources}" "" STD_ONLY)

file(GLOB afx_core_sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/platform/afx/*.h" "${SOURCE_DIR}/platform/afx/*.cpp")
check("the framework core is display-free" "${afx_core_sources}" "${afx_gui_headers};${win32_headers}"
      NO_QT ALLOW wintypes.h winfd.h)

sources_of(editor_text_sources editor/text)
check("the editor's texts are standard C++ only" "${editor_text_sources}" "" STD_ONLY)

sources_of(picture_core_sources editor/documents editor/engine)
check("the picture core is display-free" "${picture_core_sources}"
      "${afx_gui_headers};${win32_headers};${shell_headers};${resources_headers};${view_headers}"
      NO_QT ALLOW wintypes.h)

sources_of(view_sources editor/view)
check("editor/view uses nothing of the shell" "${view_sources}" "${shell_headers}")
set(gesture_sources "")
foreach(f IN LISTS view_sources)
  if(NOT f MATCHES "/(${view_window_pattern})\\.")
    list(APPEND gesture_sources "${f}")
  endif()
endforeach()
set(windowless_forbidden
    "${afx_gui_headers};${win32_headers};${shell_headers};${resources_headers};${view_window_headers}")
check("the gesture layer is display-free" "${gesture_sources}" "${windowless_forbidden}" NO_QT ALLOW wintypes.h)
sources_of(batch_sources batch)
check("morvane-batch uses no window" "${batch_sources}" "${windowless_forbidden};${setup_headers};${remover_headers}"
      NO_QT ALLOW wintypes.h)

sources_of(editor_sources editor)
check("the editor uses no other program" "${editor_sources}" "${setup_headers};${remover_headers};${batch_headers}")
sources_of(setup_sources setup)
check("Setup uses the operating-system layer only" "${setup_sources}"
      "${afx_headers};${editor_headers};${remover_headers};${batch_headers}")
sources_of(remover_sources remover)
check("Remover uses the operating-system layer and Setup's backdrop only" "${remover_sources}"
      "${afx_headers};${editor_headers};${setup_headers};${batch_headers}" ALLOW Backdrop.h InstallNames.h)

sources_of(afx_sources platform/afx)
foreach(f IN LISTS afx_sources)
  file(STRINGS "${SOURCE_DIR}/${f}" named REGEX "Morvane|MORVANE_")
  foreach(line IN LISTS named)
    list(APPEND violations "the framework names no program: ${f}: ${line}")
  endforeach()
endforeach()

# Callables kept in statics.
sources_of(production_sources platform editor batch setup remover)
set(callable_names "std::function")
foreach(f IN LISTS production_sources)
  file(STRINGS "${SOURCE_DIR}/${f}" aliases REGEX "using[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*=[ \t]*std::function")
  foreach(line IN LISTS aliases)
    if(line MATCHES "using[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND callable_names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES callable_names)
list(JOIN callable_names "|" callable_pattern)
foreach(f IN LISTS production_sources)
  get_filename_component(name "${f}" NAME)
  if(name STREQUAL "winkeys.cpp")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${f}" statics REGEX "(^|[ \t])static[ \t]+(const[ \t]+)?(inline[ \t]+)?([A-Za-z_][A-Za-z0-9_]*::)*(${callable_pattern})([ \t<&]|$)")
  foreach(line IN LISTS statics)
    list(APPEND violations "no callable is kept in a static: ${f}: ${line}")
  endforeach()
endforeach()

if(violations)
  # One line each, as written, for the reader and for CheckLayersCatches.
  foreach(v IN LISTS violations)
    message(NOTICE "${v}")
  endforeach()
  list(LENGTH violations n)
  message(FATAL_ERROR "Layering rules broken: ${n}")
endif()
list(LENGTH platform_sources n)
message(STATUS "Layering rules hold (${n} platform sources read)")
