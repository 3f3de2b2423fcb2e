#include "winlocations.h"
#include "winuserdirs.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kLocations = static_cast<std::size_t>(Win32Location::ShellFoldersKey) + 1;

struct LocationState {
    std::array<std::optional<std::string>, kLocations> overrides;
    std::array<bool, kLocations> failing{};
};

LocationState& state()
{
    static LocationState s;
    return s;
}

std::size_t index(Win32Location location)
{
    return static_cast<std::size_t>(location);
}

std::string withoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == PATH_SEPARATOR)
        path.pop_back();
    return path;
}

std::optional<std::string> defaultLocation(Win32Location location)
{
    const std::optional<std::string> h = Win32UserHome();
    switch (location) {
    case Win32Location::SystemDirectory: return Win32DefaultSystemDirectory();
    case Win32Location::WindowsDirectory:
        if (auto c = Win32AbsoluteEnv("XDG_CONFIG_HOME"))
            return c;
        if (h)
            return *h + "/.config";
        break;
    case Win32Location::UserRoot: return h;
    case Win32Location::Programs:
        if (auto d = Win32AbsoluteEnv("XDG_DATA_HOME"))
            return *d + "/applications";
        if (h)
            return *h + "/.local/share/applications";
        break;
    case Win32Location::MergedMenus:
        if (auto c = Win32AbsoluteEnv("XDG_CONFIG_HOME"))
            return *c + "/menus/applications-merged";
        if (h)
            return *h + "/.config/menus/applications-merged";
        break;
    case Win32Location::DirectoryEntries:
        if (auto d = Win32AbsoluteEnv("XDG_DATA_HOME"))
            return *d + "/desktop-directories";
        if (h)
            return *h + "/.local/share/desktop-directories";
        break;
    case Win32Location::ProgramFile: {
        char path[4096];
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        if (length <= 0)
            break;
        return std::string(path, static_cast<std::size_t>(length));
    }
    case Win32Location::ShellFoldersKey: return std::string();
    }
    return std::nullopt;
}

// mkdir -p, new folders private to the user as the base-directory rules ask.
bool ensureDirectory(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::size_t slash = path.find_last_of(PATH_SEPARATOR);
    if (slash != std::string::npos && slash > 0 && !ensureDirectory(path.substr(0, slash)))
        return false;
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::optional<std::string> Win32GetLocation(Win32Location location)
{
    LocationState& s = state();
    if (s.failing[index(location)])
        return std::nullopt;
    std::optional<std::string> path = s.overrides[index(location)];
    if (!path)
        path = defaultLocation(location);
    if (!path || location == Win32Location::ShellFoldersKey)
        return path;
    return withoutTrailingSeparators(*path);
}

bool Win32PrepareLocationFor(const std::string& path)
{
    const std::size_t slash = path.find_last_of(PATH_SEPARATOR);
    if (slash == std::string::npos || slash == 0)
        return true;
    const std::string parent = withoutTrailingSeparators(path.substr(0, slash));
    for (Win32Location location : {Win32Location::SystemDirectory, Win32Location::Programs, Win32Location::MergedMenus,
                                   Win32Location::DirectoryEntries}) {
        if (Win32GetLocation(location) == parent)
            return ensureDirectory(parent);
    }
    return true;
}

namespace {

bool isInside(const std::string& path, const std::string& folder)
{
    const std::size_t n = folder.size();
    return folder != std::string(1, PATH_SEPARATOR) && path.compare(0, n, folder) == 0 &&
           (path.size() == n || path[n] == PATH_SEPARATOR);
}

}  // namespace

UINT GetDriveRootA(LPCSTR path, LPSTR buffer, UINT size)
{
    if (!path || !buffer || size == 0)
        return 0;
    buffer[0] = '\0';
    const std::optional<std::string> root = Win32GetLocation(Win32Location::UserRoot);
    if (!root)
        return 0;
    // The user's own folders are on the user's drive wherever they lie: the
    // Windows directory may be set outside the home.
    const std::optional<std::string> windows = Win32GetLocation(Win32Location::WindowsDirectory);
    std::string drive(1, PATH_SEPARATOR);
    if (*root != drive && (isInside(path, *root) || (windows && isInside(path, *windows))))
        drive = *root + PATH_SEPARATOR;
    if (drive.size() + 1 > size)
        return 0;
    std::memcpy(buffer, drive.c_str(), drive.size() + 1);
    return static_cast<UINT>(drive.size());
}

void Win32OverrideLocation(Win32Location location, const std::string& path)
{
    state().overrides[index(location)] = path;
}

void Win32FailLocation(Win32Location location, bool fail)
{
    state().failing[index(location)] = fail;
}

void Win32ResetLocations()
{
    state() = LocationState{};
}
