#include "winregistry.h"

#include "winlocations.h"

#include <cstring>
#include <strings.h>

namespace {

// The one key there is; its handle is a token, nothing stands behind it.
constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
HKEY__* const kShellFoldersKey = reinterpret_cast<HKEY>(std::uintptr_t{0x5F01});

}  // namespace

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_HANDLE;
    *result = nullptr;
    if (key != HKEY_CURRENT_USER || !subKey || strcasecmp(subKey, kShellFolders) != 0)
        return ERROR_FILE_NOT_FOUND;
    if (!Win32GetLocation(Win32Location::ShellFoldersKey))
        return ERROR_FILE_NOT_FOUND;
    *result = kShellFoldersKey;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    if (key != kShellFoldersKey)
        return ERROR_INVALID_HANDLE;
    if (!valueName || strcasecmp(valueName, "Programs") != 0)
        return ERROR_FILE_NOT_FOUND;
    const std::optional<std::string> programs = Win32GetLocation(Win32Location::Programs);
    if (!programs)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = REG_SZ;
    const DWORD needed = static_cast<DWORD>(programs->size() + 1);
    if (!size)
        return data ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
    const DWORD available = *size;
    *size = needed;
    if (!data)
        return ERROR_SUCCESS;
    if (needed > available)
        return ERROR_MORE_DATA;
    std::memcpy(data, programs->c_str(), needed);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key)
{
    return key == kShellFoldersKey ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
