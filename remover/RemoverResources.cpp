#include "Remover.h"
#include "RemoverIds.h"

#include "winversion.h"

namespace {

// clang-format off
constexpr DialogItem kRemovingItems[] = {
    {.itemClass = DialogItemClass::Static, .text = "Die Dateien werden nun entfernt. Bitte haben Sie etwas Geduld.",
     .id = IDC_STATIC, .x = 35, .y = 20, .cx = 145, .cy = 20, .style = SS_LEFT},
    {.itemClass = DialogItemClass::Static, .text = "", .id = IDC_STATIC, .x = 5, .y = 20, .style = SS_ICON,
     .iconId = IDI_REMOVER},
};
// clang-format on

// clang-format off
constexpr DialogTemplate kDialogs[] = {
    {.id = IDD_REMOVING, .caption = "Dialog", .cx = 186, .cy = 63,
     .style = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_VISIBLE, .items = kRemovingItems},
};
// clang-format on

// Icon 101: a blue box with a red cross.
constexpr POINT kBox[] = {{3, 3}, {28, 3}, {28, 28}, {3, 28}};
constexpr POINT kStroke1[] = {{8, 6}, {25, 23}, {23, 25}, {6, 8}};
constexpr POINT kStroke2[] = {{23, 6}, {25, 8}, {8, 25}, {6, 23}};
// clang-format off
constexpr IconShape kRemoverIcon[] = {
    {.kind = IconShapeKind::Polygon, .fill = RGB(0, 0, 160), .outline = RGB(0, 0, 0), .points = kBox},
    {.kind = IconShapeKind::Polygon, .fill = RGB(220, 30, 30), .outline = RGB(120, 0, 0), .points = kStroke1},
    {.kind = IconShapeKind::Polygon, .fill = RGB(220, 30, 30), .outline = RGB(120, 0, 0), .points = kStroke2},
};
// clang-format on

// clang-format off
constexpr IconResource kIcons[] = {
    {.id = IDI_REMOVER, .shapes = kRemoverIcon},
};
// clang-format on

WIN32_VERSION_STAMP("Remover.exe", "Remover", "1.1.2.0");

}  // namespace

// clang-format off
const HINSTANCE__ Remover::Resources = {
    .version = {.fileDescription = "Remover", .internalName = "Remover", .originalFilename = "Remover.exe",
                .fileVersion = {1, 1, 2, 0},
                .productVersion = {MORVANE_VERSION_MAJOR, MORVANE_VERSION_MINOR, MORVANE_VERSION_BUILD, 0}, .language = 0x0407, .codePage = 1200},
    .dialogs = kDialogs,
    .icons = kIcons,
};
// clang-format on
