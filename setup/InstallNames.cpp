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

// A program or library of Morvane built before every file carried its
// version resource: a program names the platform layer's library it loads
// and its own file name (from its resource), a library its own name (its
// soname). Those are version 1.7, older than any build since.
bool isBuiltBeforeVersionResources(const char* path, const char* name)
{
    const std::string_view file(name);
    if (file.ends_with(".dll"))
        return Win32ElfHoldsNames(path, {file});
    if (file == "Morvane.exe")
        return Win32ElfHoldsNames(path, {"Msvcrt40.dll", "MORVANE.EXE"});
    return Win32ElfHoldsNames(path, {"Msvcrt40.dll", file});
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
    if (const std::optional<Win32FileVersion> version = Win32GetFileVersion(path)) {
        if (strcasecmp(version->originalFilename.c_str(), name) == 0) {
            owner.kind = FileOwner::Morvane;
            owner.hasVersion = true;
            owner.productVersion = version->productVersion;
            owner.version = version->version;
        }
        return owner;  // another file's when not this one's
    }
    if (isBuiltBeforeVersionResources(path, name)) {
        owner.kind = FileOwner::Morvane;
        owner.hasVersion = true;
        owner.productVersion = {1, 7, 0, 0};
        owner.version = "1.7";
    }
    return owner;
}
