#include "Setup.h"
#include "SetupIds.h"

#include "winversion.h"

namespace {

constexpr DWORD kDialog = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION;

// clang-format off
constexpr DialogItem kWelcomeItems[] = {
    {.itemClass = DialogItemClass::Button, .text = "OK", .id = IDOK, .x = 45, .y = 185, .cx = 50, .cy = 14,
     .style = BS_DEFPUSHBUTTON | WS_TABSTOP},
    {.itemClass = DialogItemClass::Button, .text = "Abbrechen", .id = IDCANCEL, .x = 145, .y = 185, .cx = 50, .cy = 14,
     .style = BS_PUSHBUTTON | WS_TABSTOP},
    {.itemClass = DialogItemClass::Edit, .text = "", .id = IDC_LICENSE, .x = 10, .y = 25, .cx = 220, .cy = 155,
     .style = ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL | WS_BORDER},
    {.itemClass = DialogItemClass::Static, .text = "", .id = IDC_STATIC, .x = 10, .y = 5, .style = SS_ICON,
     .iconId = IDI_SETUP},
    {.itemClass = DialogItemClass::Static,
     .text = "Bevor Sie mit der Installation beginnen, lesen Sie sich bitte den folgenden Abschnitt aufmerksam durch!",
     .id = IDC_STATIC, .x = 35, .y = 5, .cx = 190, .cy = 20, .style = SS_LEFT, .exStyle = WS_EX_TRANSPARENT},
};
// clang-format on

// clang-format off
constexpr DialogItem kDirectoryItems[] = {
    {.itemClass = DialogItemClass::Button, .text = "OK", .id = IDOK, .x = 35, .y = 65, .cx = 50, .cy = 14,
     .style = BS_DEFPUSHBUTTON | WS_TABSTOP},
    {.itemClass = DialogItemClass::Button, .text = "Abbrechen", .id = IDCANCEL, .x = 95, .y = 65, .cx = 50, .cy = 14,
     .style = BS_PUSHBUTTON | WS_TABSTOP},
    {.itemClass = DialogItemClass::Static,
     .text = "Bitte wählen Sie ein Verzeichnis, in das die Programmkomponenten kopiert werden sollen.",
     .id = IDC_PROMPT, .x = 45, .y = 5, .cx = 118, .cy = 30, .style = SS_LEFT, .exStyle = WS_EX_TRANSPARENT},
    {.itemClass = DialogItemClass::Edit, .text = "", .id = IDC_DIRECTORY, .x = 25, .y = 40, .cx = 130, .cy = 14,
     .style = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {.itemClass = DialogItemClass::Static, .text = "", .id = IDC_STATIC, .x = 15, .y = 5, .style = SS_ICON,
     .iconId = IDI_FOLDER},
};
// clang-format on

// clang-format off
constexpr DialogItem kCopyingItems[] = {
    {.itemClass = DialogItemClass::Static,
     .text = "Die Dateien werden jetzt in die entsprechenden Verzeichnisse kopiert. Bitte haben Sie etwas Geduld.",
     .id = IDC_NOTE, .x = 45, .y = 15, .cx = 140, .cy = 25, .style = SS_LEFT},
    {.itemClass = DialogItemClass::Static, .text = "", .id = IDC_STATIC, .x = 15, .y = 15, .style = SS_ICON,
     .iconId = IDI_SETUP},
};
// clang-format on

// clang-format off
constexpr DialogTemplate kDialogs[] = {
    {.id = IDD_WELCOME, .caption = "Installation beginnen", .cx = 240, .cy = 202, .style = kDialog | WS_SYSMENU,
     .items = kWelcomeItems},
    {.id = IDD_DIRECTORY, .caption = "Verzeichnis wählen", .cx = 186, .cy = 95, .style = kDialog | WS_SYSMENU,
     .items = kDirectoryItems},
    {.id = IDD_COPYING, .caption = "Dateien kopieren", .cx = 202, .cy = 57, .style = kDialog | WS_VISIBLE,
     .items = kCopyingItems},
};
// clang-format on

// Icon 101: a blue box with an arrow going in.
constexpr POINT kBox[] = {{3, 3}, {28, 3}, {28, 28}, {3, 28}};
constexpr POINT kArrowIn[] = {{12, 6}, {19, 6}, {19, 15}, {25, 15}, {16, 25}, {6, 15}, {12, 15}};
// clang-format off
constexpr IconShape kSetupIcon[] = {
    {.kind = IconShapeKind::Polygon, .fill = RGB(0, 0, 160), .outline = RGB(0, 0, 0), .points = kBox},
    {.kind = IconShapeKind::Polygon, .fill = RGB(255, 255, 255), .outline = RGB(0, 0, 0), .points = kArrowIn},
};
// clang-format on

// Icon 110: a folder.
constexpr POINT kFolderBack[] = {{2, 7}, {12, 7}, {15, 10}, {29, 10}, {29, 26}, {2, 26}};
constexpr POINT kFolderFront[] = {{2, 13}, {29, 13}, {29, 26}, {2, 26}};
// clang-format off
constexpr IconShape kFolderIcon[] = {
    {.kind = IconShapeKind::Polygon, .fill = RGB(230, 185, 50), .outline = RGB(120, 90, 0), .points = kFolderBack},
    {.kind = IconShapeKind::Polygon, .fill = RGB(255, 220, 100), .outline = RGB(120, 90, 0), .points = kFolderFront},
};
// clang-format on

// clang-format off
constexpr IconResource kIcons[] = {
    {.id = IDI_SETUP, .shapes = kSetupIcon},
    {.id = IDI_FOLDER, .shapes = kFolderIcon},
};
// clang-format on

WIN32_VERSION_STAMP("Setup.exe", "Setup", "1.0.3.0");

}  // namespace

// clang-format off
const HINSTANCE__ Setup::Resources = {
    .version = {.fileDescription = "Setup", .internalName = "Setup", .originalFilename = "Setup.exe",
                .fileVersion = {1, 0, 3, 0},
                .productVersion = {MORVANE_VERSION_MAJOR, MORVANE_VERSION_MINOR, MORVANE_VERSION_BUILD, 0}, .language = 0x0407, .codePage = 1200},
    .dialogs = kDialogs,
    .icons = kIcons,
};
// clang-format on
