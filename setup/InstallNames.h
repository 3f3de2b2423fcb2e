// What Setup and Remover agree on: the program files, the links and the
// Start-menu folder they live in.
#pragma once

#include "wintypes.h"

#include <array>

struct LinkEntry {
    const char* linkFile;
    const char* target;  // in the target directory
    const char* description;
    // What the target is started with: an option and a file of the target
    // directory after it (none when null).
    const char* option = nullptr;
    const char* optionFile = nullptr;
};

inline constexpr std::array<const char*, 4> kProgramFiles = {"Morvane.exe", "Morvane.hlp", "Test.jpg", "Remover.exe"};

inline constexpr std::array<const char*, 4> kSharedLibraries = {"Mfc40.dll", "Msvcrt40.dll", "Ctl3d32.dll",
                                                                "Mfc40loc.dll"};

inline constexpr std::array<LinkEntry, 3> kLinks = {{
    {"Morvane.LNK", "Morvane.exe", "Morvane"},
    // The help in the editor's own viewer: no other program shows this file.
    {"Morvane Hilfe.LNK", "Morvane.exe", "MorvaneHilfe", "--hilfe", "Morvane.hlp"},
    {"Morvane Uninstaller.LNK", "Remover.exe", ""},
}};

inline constexpr const char* kStartMenuFolderName = "Morvane";

// The per-user "Programs" folder + separator + "Morvane" into folder; false
// when the value cannot be read or the path does not fit.
bool GetStartMenuFolder(char (&folder)[MAX_PATH]);
