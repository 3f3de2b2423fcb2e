// Resource and command ids of the editor.
#pragma once

#include "DocumentTypes.h"
#include "afxids.h"

constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDB_ABOUT = 139;
constexpr UINT IDD_JPEG_SETTINGS = 141;
constexpr UINT IDC_QUALITY_SLIDER = 1010;
constexpr UINT IDC_PROGRESSIVE = 1012;

constexpr UINT ID_TOOL_SCALE = 32774;
constexpr UINT ID_TOOL_POINT_A = 32775;
constexpr UINT ID_SCALE_GROW = 32776;
constexpr UINT ID_SCALE_SHRINK = 32777;
constexpr UINT ID_INSERT_PICTURE = 32778;
constexpr UINT ID_TOOL_POINT_B = 32779;
constexpr UINT ID_TOOL_CURVE = 32780;
// The view's display zoom, and the status bar's pane that shows it.
constexpr UINT ID_VIEW_ZOOM_FIT = 32781;
constexpr UINT ID_VIEW_ZOOM_ACTUAL = 32782;
constexpr UINT ID_VIEW_ZOOM_IN = 32783;
constexpr UINT ID_VIEW_ZOOM_OUT = 32784;
constexpr UINT ID_INDICATOR_ZOOM = 32785;
// The document's history of steps.
constexpr UINT ID_STEP_BACK = 32800;
constexpr UINT ID_STEP_FORWARD = 32801;
constexpr UINT ID_FILE_SAVE_STEPS = 32802;
constexpr UINT ID_FILE_APPLY_STEPS = 32803;
// "Glatt verzerren", one choice for every window.
constexpr UINT ID_EDIT_SMOOTH = 32790;
constexpr UINT ID_VIEW_HISTORY = 32804;

// The program's resources as the platform layer reads them: dialogs 100 and
// 141 and bitmap 139.
struct HINSTANCE__;
extern const HINSTANCE__ kMorvaneModule;

// Fills the framework's tables with the editor's strings, menus,
// accelerators and toolbar, and hands it the program's resources.
void RegisterMorvaneResources();
// Registers the editor's toolbar bitmap and icons (drawn by the program itself).
void RegisterMorvaneImages();

class QImage;
// Bitmap 139, the about box's picture.
QImage AboutPicture();
// Icon 128, the main frame's, at any size (the package's menu icons).
QImage ProgramIcon(int size);
