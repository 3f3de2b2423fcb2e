# Runs CheckLayers.cmake on a small made-up tree that breaks each rule once,
# and fails unless every broken rule is reported and nothing else is.
# Run as: cmake -DCHECK=<CheckLayers.cmake> -DWORK_DIR=<empty folder> -P CheckLayersCatches.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")

function(source path)
  list(JOIN ARGN "\n" body)
  file(WRITE "${WORK_DIR}/${path}" "${body}\n")
endfunction()

# Headers, so that each folder has names to be recognised by.
source(platform/win32/types/wintypes.h "#include <cstdint>")
source(platform/win32/winwindows.h "#include \"wintypes.h\"")
source(platform/afx/afxdoc.h "#include \"wintypes.h\"")
source(platform/afx/gui/afxwin.h "#include <QWidget>")
source(editor/documents/WorkImage.h "#include \"afxdoc.h\"")
source(editor/view/ToolGestures.h "#include \"WorkImage.h\"")
source(editor/view/MorvaneView.h "#include \"afxwin.h\"")
source(editor/shell/MainFrm.h "#include \"MorvaneView.h\"")
source(editor/resources/Resource.h "")
source(setup/Backdrop.h "#include \"winwindows.h\"")
source(setup/SetupIds.h "")
source(remover/RemoverIds.h "")
source(batch/BatchRun.h "#include \"ToolGestures.h\"")

# One break of each rule.
source(platform/afx/gui/afxapp.cpp "#include \"MainFrm.h\"")
source(platform/win32/winfiles.cpp "#include \"afxdoc.h\"")
source(platform/win32/types/winmore.h "#include \"winwindows.h\"")
source(platform/afx/afxfile.cpp "#include <QFile>" "const char* name = \"Morvane\";")
source(editor/text/EditorText.h "#include \"WorkImage.h\"")
source(editor/documents/Image.cpp "#include \"ToolGestures.h\"")
source(editor/view/GestureSteps.cpp "#include <QPoint>")
source(editor/view/MorvaneView.cpp "#include \"MainFrm.h\"")
source(batch/main.cpp "#include \"afxwin.h\"")
source(editor/shell/MorvaneApp.cpp "#include \"SetupIds.h\"")
source(setup/SetupMain.cpp "#include \"afxdoc.h\"")
source(remover/RemoverMain.cpp "#include \"Backdrop.h\"" "#include \"SetupIds.h\"")
source(platform/win32/CMakeLists.txt "target_include_directories(morvane_win32 PRIVATE ../afx)")
source(editor/documents/PictureLoad.h "using RowsHook = std::function<void()>;" "    static void SetHook(RowsHook hook);")
source(editor/documents/PictureLoad.cpp "    static std::function<void()> hook;")
source(editor/shell/BackgroundOpen.cpp "    static PictureLoad::RowsHook handler;")

execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${WORK_DIR} -P "${CHECK}"
                RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE ignored)
if(result EQUAL 0)
  message(FATAL_ERROR "the broken tree passed:\n${output}")
endif()
set(expected
    "platform/ uses no program: platform/afx/gui/afxapp.cpp"
    "platform/win32 sits under the framework: platform/win32/winfiles.cpp"
    "platform/win32 is built without the framework: platform/win32/CMakeLists.txt"
    "platform/win32/types is standard C++ only: platform/win32/types/winmore.h"
    "the framework core is display-free: platform/afx/afxfile.cpp: #include <QFile>"
    "the framework names no program: platform/afx/afxfile.cpp"
    "the editor's texts are standard C++ only: editor/text/EditorText.h"
    "the picture core is display-free: editor/documents/Image.cpp"
    "the gesture layer is display-free: editor/view/GestureSteps.cpp"
    "editor/view uses nothing of the shell: editor/view/MorvaneView.cpp"
    "morvane-batch uses no window: batch/main.cpp"
    "the editor uses no other program: editor/shell/MorvaneApp.cpp"
    "Setup uses the operating-system layer only: setup/SetupMain.cpp"
    "Remover uses the operating-system layer and Setup's backdrop only: remover/RemoverMain.cpp: #include \"SetupIds.h\""
    "no callable is kept in a static: editor/documents/PictureLoad.cpp"
    "no callable is kept in a static: editor/shell/BackgroundOpen.cpp")
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not reported: ${line}\nreport:\n${output}")
  endif()
endforeach()
# Exactly those: the legal includes of the made-up tree are not reported.
list(LENGTH expected m)
if(NOT output MATCHES "Layering rules broken: ${m}\n")
  message(FATAL_ERROR "not ${m} violations reported:\n${output}")
endif()
message(STATUS "every broken rule was reported")
