// The editor's dialog templates and bitmaps, in the platform layer's form.
#include "Resource.h"
#include "winresource.h"
#include "winversion.h"

namespace {

constexpr int IDC_STATIC = -1;
constexpr DWORD kModal = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Dialog 100, "Info über Morvane".
// clang-format off
constexpr DialogItem kAboutItems[] = {
    {.itemClass = DialogItemClass::Static, .text = "", .id = IDC_STATIC, .x = 7, .y = 13, .cx = 43, .cy = 41,
     .style = SS_BITMAP, .bitmapId = IDB_ABOUT},
    {.itemClass = DialogItemClass::Static, .text = "Morvane, Version " MORVANE_VERSION, .id = IDC_STATIC, .x = 65,
     .y = 15, .cx = 119, .cy = 8, .style = SS_LEFT},
    {.itemClass = DialogItemClass::Static, .text = "Bilder von Hand verzerren", .id = IDC_STATIC, .x = 65, .y = 28,
     .cx = 119, .cy = 8, .style = SS_LEFT},
    {.itemClass = DialogItemClass::Static,
     .text = "Der Code zum Laden und Speichern von JPEG-Bildern stammt von der Independent JPEG-Group.",
     .id = IDC_STATIC, .x = 65, .y = 41, .cx = 145, .cy = 28, .style = SS_LEFT},
    {.itemClass = DialogItemClass::Button, .text = "OK", .id = IDOK, .x = 178, .y = 7, .cx = 32, .cy = 14,
     .style = BS_DEFPUSHBUTTON | WS_TABSTOP},
};
// clang-format on

// Dialog 141, "JPEG-Einstellungen": the trackbar's top is its minimum, so
// the quality is 100 minus its position.
// clang-format off
constexpr DialogItem kJpegSettingsItems[] = {
    {.itemClass = DialogItemClass::Button, .text = "Qualität", .id = IDC_STATIC, .x = 7, .y = 7, .cx = 93, .cy = 85,
     .style = BS_GROUPBOX},
    {.itemClass = DialogItemClass::Static, .text = "100 %\nhohe Qualität", .id = IDC_STATIC, .x = 20, .y = 18,
     .cx = 43, .cy = 17, .style = SS_RIGHT},
    {.itemClass = DialogItemClass::Static, .text = "niedrige Qualität\n0 %", .id = IDC_STATIC, .x = 11, .y = 71,
     .cx = 52, .cy = 16, .style = SS_RIGHT},
    {.itemClass = DialogItemClass::TrackBar, .text = "", .id = IDC_QUALITY_SLIDER, .x = 71,
     .y = 14, .cx = 14, .cy = 77, .style = TBS_VERT | TBS_LEFT | WS_TABSTOP},
    {.itemClass = DialogItemClass::Button, .text = "Progressive JPEG", .id = IDC_PROGRESSIVE,
     .x = 107, .y = 15, .cx = 73, .cy = 10, .style = BS_AUTOCHECKBOX | WS_TABSTOP},
    {.itemClass = DialogItemClass::Button, .text = "OK", .id = IDOK, .x = 130, .y = 33, .cx = 50, .cy = 14,
     .style = BS_DEFPUSHBUTTON | WS_TABSTOP},
    {.itemClass = DialogItemClass::Button, .text = "Abbrechen", .id = IDCANCEL, .x = 130, .y = 52, .cx = 50,
     .cy = 14, .style = BS_PUSHBUTTON | WS_TABSTOP},
    {.itemClass = DialogItemClass::Button, .text = "Hilfe", .id = ID_HELP, .x = 130, .y = 79,
     .cx = 50, .cy = 14, .style = BS_PUSHBUTTON | WS_TABSTOP},
};
// clang-format on

// clang-format off
constexpr DialogTemplate kDialogs[] = {
    {.id = IDD_ABOUTBOX, .caption = "Info über Morvane", .cx = 217, .cy = 76, .style = kModal,
     .faceName = "MS Sans Serif", .pointSize = 8, .items = kAboutItems},
    {.id = IDD_JPEG_SETTINGS, .caption = "JPEG-Einstellungen", .cx = 187, .cy = 100, .style = kModal,
     .faceName = "MS Sans Serif", .pointSize = 8, .items = kJpegSettingsItems},
};
// clang-format on

// clang-format off
constexpr BitmapResource kBitmaps[] = {
    {.id = IDB_ABOUT, .draw = AboutPicture},
};
// clang-format on

WIN32_VERSION_STAMP("MORVANE.EXE", "MORVANE", MORVANE_VERSION_PARTS);

}  // namespace

// clang-format off
const HINSTANCE__ kMorvaneModule = {
    .version = {.fileDescription = "MORVANE MFC Application", .internalName = "MORVANE",
                .originalFilename = "MORVANE.EXE", .fileVersion = {MORVANE_VERSION_MAJOR, MORVANE_VERSION_MINOR, MORVANE_VERSION_BUILD, 0},
                .productVersion = {MORVANE_VERSION_MAJOR, MORVANE_VERSION_MINOR, MORVANE_VERSION_BUILD, 0},
                .language = 0x0407, .codePage = 1252},
    .dialogs = kDialogs,
    .icons = {},
    .bitmaps = kBitmaps,
};
// clang-format on
