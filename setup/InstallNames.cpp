#include "InstallNames.h"

#include "winfiles.h"
#include "winregistry.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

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

namespace {

std::vector<std::pair<std::string, std::string>>& addedContents()
{
    static std::vector<std::pair<std::string, std::string>> added;
    return added;
}

bool isShipped(const char* name, const std::string& digest)
{
    const auto& added = addedContents();
    return std::any_of(kShippedContents.begin(), kShippedContents.end(),
                       [&](const ShippedContent& c) { return std::strcmp(c.name, name) == 0 && digest == c.sha256; }) ||
           std::any_of(added.begin(), added.end(),
                       [&](const auto& c) { return c.first == name && c.second == digest; });
}

}  // namespace

void AddShippedContent(const std::string& name, const std::string& sha256)
{
    addedContents().emplace_back(name, sha256);
}

FileOwner WhoseFile(const char* path, const char* name)
{
    struct stat status {};
    if (!Win32IsValidPath(path) || lstat(path, &status) != 0)
        return {};
    FileOwner owner;
    owner.kind = FileOwner::Other;
    if (!S_ISREG(status.st_mode))
        return owner;
    const bool shipped = std::any_of(kShippedContents.begin(), kShippedContents.end(),
                                     [name](const ShippedContent& c) { return std::strcmp(c.name, name) == 0; });
    if (shipped) {
        if (isShipped(name, Win32FileSha256(path)))
            owner.kind = FileOwner::Morvane;
        return owner;
    }
    // The editor's resource spells its name in capitals.
    owner.version = Win32GetFileVersion(path);
    if (owner.version && strcasecmp(owner.version->originalFilename.c_str(), name) == 0)
        owner.kind = FileOwner::Morvane;
    else
        owner.version.reset();
    return owner;
}
