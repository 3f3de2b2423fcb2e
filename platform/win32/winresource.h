// A program's resources: dialog templates in dialog units, icons and
// bitmaps. A program hands its table to the layer as its instance handle.
#pragma once

#include "wintypes.h"

#include <span>

class QImage;

// Buttons are push buttons, automatic check boxes (BS_AUTOCHECKBOX) or group
// frames (BS_GROUPBOX); a trackbar is vertical with TBS_VERT, its ticks on
// the left with TBS_LEFT.
enum class DialogItemClass { Button, Edit, Static, TrackBar };

// One control of a dialog template. Positions and sizes are dialog units;
// an icon (a static with SS_ICON) names its icon by iconId, a picture (a
// static with SS_BITMAP) its bitmap by bitmapId, and both take the image's
// own size.
struct DialogItem {
    DialogItemClass itemClass = DialogItemClass::Static;
    const char* text = "";
    int id = -1;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    int iconId = 0;
    int bitmapId = 0;
};

struct DialogTemplate {
    int id = 0;
    const char* caption = "";
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    DWORD style = 0;
    const char* faceName = "MS Sans Serif";
    int pointSize = 8;
    std::span<const DialogItem> items;
};

// Icons are drawn from shapes on a 32 x 32 grid.
enum class IconShapeKind { Polygon, Ellipse };

struct IconShape {
    IconShapeKind kind = IconShapeKind::Polygon;
    COLORREF fill = 0;
    COLORREF outline = 0;
    std::span<const POINT> points;  // a polygon's corners; an ellipse's two bounding corners
};

struct IconResource {
    int id = 0;
    std::span<const IconShape> shapes;
};

// Bitmaps are drawn by the program itself, each time one is loaded.
struct BitmapResource {
    int id = 0;
    QImage (*draw)() = nullptr;
};

// The version resource.
struct VersionInfo {
    const char* fileDescription = "";
    const char* internalName = "";
    const char* originalFilename = "";
    WORD fileVersion[4] = {};
    WORD productVersion[4] = {};
    WORD language = 0;  // 0x0407: German
    WORD codePage = 0;  // 1200: UTF-16
};

struct HINSTANCE__ {
    VersionInfo version;
    std::span<const DialogTemplate> dialogs;
    std::span<const IconResource> icons;
    std::span<const BitmapResource> bitmaps{};
};

const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCSTR name);
const IconResource* FindIconResource(HINSTANCE module, LPCSTR name);
const BitmapResource* FindBitmapResource(HINSTANCE module, LPCSTR name);
