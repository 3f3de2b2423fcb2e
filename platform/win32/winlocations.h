// Every location the programs ask the platform for comes from here: the
// system directory, the Windows directory and the root of its drive, and the
// per-user "Programs" folder behind the shell-folders registry value.
//
// Defaults follow the freedesktop base-directory conventions:
//   system directory   $HOME/.local/lib             (the per-user library folder)
//   Windows directory  $XDG_CONFIG_HOME or $HOME/.config
//   drive root         $HOME                         (the per-user root)
//   "Programs"         $XDG_DATA_HOME/applications or $HOME/.local/share/applications
// and, for the menu folders the "Programs" folder holds, the merged menu
// files ($XDG_CONFIG_HOME/menus/applications-merged) and their directory
// entries ($XDG_DATA_HOME/desktop-directories).
// The real folders always exist; ours are made only when something is put
// into them (Win32PrepareLocationFor), so that asking creates nothing. Tests
// can move every location and make asking for it fail.
#pragma once

#include "wintypes.h"

#include <optional>
#include <string>

enum class Win32Location {
    SystemDirectory,
    WindowsDirectory,
    UserRoot,
    Programs,
    MergedMenus,
    DirectoryEntries,
    ProgramFile,      // the running program's own file (/proc/self/exe)
    ShellFoldersKey,  // only its failure means anything: the key cannot be opened
};

// The location, or nothing when it is unavailable.
std::optional<std::string> Win32GetLocation(Win32Location location);

// Creates the location that path is to be put into, when it is one of the
// per-user folders and still missing; false when it cannot be made.
bool Win32PrepareLocationFor(const std::string& path);

// The native path separator.
constexpr char PATH_SEPARATOR = '/';

// The root of the drive that holds path, with its separator: the per-user
// root when the path lies in it or in the Windows directory, otherwise the
// file-system root. Returns the
// length, or 0 when the root is unknown or does not fit.
UINT GetDriveRootA(LPCSTR path, LPSTR buffer, UINT size);

// Test support.
void Win32OverrideLocation(Win32Location location, const std::string& path);
void Win32FailLocation(Win32Location location, bool fail = true);
void Win32ResetLocations();
