// What Setup and Remover agree on: the program files, the links and the
// Start-menu folder they live in.
#pragma once

#include "wintypes.h"
#include "winversion.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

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

// A content of Test.jpg or Morvane.hlp that a Setup of Morvane copied.
struct ShippedContent {
    const char* name;
    const char* sha256;
};
// Every one some build copied, this build's among them (shipped-contents.txt).
extern const std::vector<ShippedContent> kShippedContents;
// This build's own.
extern const std::vector<ShippedContent> kOwnContents;
// Test support: a content to count as shipped too.
void AddShippedContent(const std::string& name, const std::string& sha256);

// Whose the file at path is, as a file Setup puts there under name: none
// there; Morvane's (a program or library whose version resource gives that
// name, or a content some Setup copied as that file); anyone else's.
struct FileOwner {
    enum Kind { Nobody, Morvane, Other } kind = Nobody;
    // A program's or library's version.
    bool hasVersion = false;
    std::array<WORD, 4> productVersion{};
    std::string version;
};
FileOwner WhoseFile(const char* path, const char* name);
