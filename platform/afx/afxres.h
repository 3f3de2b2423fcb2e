// The program's resources as data: strings, menus, accelerators, toolbars.
// Display-free; bitmaps and icons are registered with the windowed part.
#pragma once

#include "afxtypes.h"

#include <map>
#include <string>
#include <vector>

struct MenuItemResource {
    std::string text;  // "&Datei", or "Ö&ffnen...\tStrg+O"
    UINT id = 0;       // command id; 0 for popups and separators
    bool separator = false;
    bool grayed = false;
    std::vector<MenuItemResource> items;  // non-empty for a popup

    static MenuItemResource Item(const std::string& text, UINT id, bool grayed = false)
    {
        return {text, id, false, grayed, {}};
    }
    static MenuItemResource Separator() { return {"", 0, true, false, {}}; }
    static MenuItemResource Popup(const std::string& text, std::vector<MenuItemResource> items)
    {
        return {text, 0, false, false, std::move(items)};
    }
};

// Virtual-key codes the accelerator tables and the views use.
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_ADD = 0x6B;        // keypad plus
constexpr UINT VK_SUBTRACT = 0x6D;   // keypad minus
constexpr UINT VK_OEM_PLUS = 0xBB;   // the main keyboard's + (= on US layouts)
constexpr UINT VK_OEM_MINUS = 0xBD;  // the main keyboard's -

struct AcceleratorResource {
    UINT key;  // 'A' to 'Z', '0' to '9' or a VK_ code
    bool control;
    bool shift;
    UINT command;
    bool alt = false;
};

struct ToolBarResource {
    int buttonWidth;
    int buttonHeight;
    std::vector<UINT> items;  // ID_SEPARATOR marks a gap
};

struct ResourceTable {
    std::map<UINT, std::string> strings;
    std::map<UINT, std::vector<MenuItemResource>> menus;
    std::map<UINT, std::vector<AcceleratorResource>> accelerators;
    std::map<UINT, ToolBarResource> toolbars;
};

ResourceTable& AfxResources();
// The string with that id, or empty.
std::string AfxLoadString(UINT nID);
// Field n (0-based) of a line-feed separated string; empty when absent.
std::string AfxExtractSubString(const std::string& text, int n, char separator = '\n');
