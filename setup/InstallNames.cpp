#include "InstallNames.h"

#include "winfiles.h"
#include "winregistry.h"

bool GetStartMenuFolder(char (&folder)[MAX_PATH])
{
    folder[0] = '\0';
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    char programs[MAX_PATH] = {};
    DWORD size = sizeof programs;
    const LSTATUS status = RegQueryValueExA(key, "Programs", nullptr, nullptr, reinterpret_cast<BYTE*>(programs),
                                            &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return false;
    programs[MAX_PATH - 1] = '\0';  // a value stored without its terminator
    return PathJoinA(folder, MAX_PATH, programs, kStartMenuFolderName);
}
