#include "winfiles.h"

#include "winfd.h"
#include "winlink.h"
#include "winlocations.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

UINT reportDirectory(Win32Location location, LPSTR buffer, UINT size)
{
    const std::optional<std::string> path = Win32GetLocation(location);
    if (!path || path->empty())
        return 0;
    if (!buffer || path->size() + 1 > size) {
        if (buffer && size > 0)
            buffer[0] = '\0';
        return static_cast<UINT>(path->size() + 1);
    }
    std::memcpy(buffer, path->c_str(), path->size() + 1);
    return static_cast<UINT>(path->size());
}

}  // namespace

DWORD GetModuleFileNameA(HINSTANCE module, LPSTR buffer, DWORD size)
{
    if (module)
        return 0;
    const UINT length = reportDirectory(Win32Location::ProgramFile, buffer, size);
    return length < size ? length : 0;
}

namespace {

bool copyContents(int from, int to)
{
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = read(from, chunk, sizeof chunk);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(to, chunk + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += put;
        }
    }
}

// Puts the finished copy under its final name; never replaces an existing
// file when asked not to.
bool publish(const std::string& temp, const char* destination, bool failIfExists)
{
    if (!failIfExists)
        return std::rename(temp.c_str(), destination) == 0;
    if (link(temp.c_str(), destination) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // File systems without hard links.
    return renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, destination, RENAME_NOREPLACE) == 0;
}

}  // namespace

bool Win32IsValidPath(LPCSTR path)
{
    if (!path || !*path)
        return false;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(path); *c; ++c)
        if (*c < 0x20 || *c == 0x7F)
            return false;
    return true;
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    return reportDirectory(Win32Location::SystemDirectory, buffer, size);
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size)
{
    return reportDirectory(Win32Location::WindowsDirectory, buffer, size);
}

BOOL PathJoinA(LPSTR buffer, UINT size, LPCSTR directory, LPCSTR name)
{
    if (!buffer || size == 0)
        return FALSE;
    buffer[0] = '\0';
    if (!directory || !name)
        return FALSE;
    const std::size_t dirLength = std::strlen(directory);
    const std::size_t nameLength = std::strlen(name);
    if (dirLength + 1 + nameLength + 1 > size)
        return FALSE;
    std::memcpy(buffer, directory, dirLength);
    buffer[dirLength] = PATH_SEPARATOR;
    std::memcpy(buffer + dirLength + 1, name, nameLength + 1);
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES*)
{
    if (!Win32IsValidPath(path) || !Win32PrepareLocationFor(path) || mkdir(path, 0777) != 0)
        return FALSE;
    Win32UpdateMenuFolder(path);
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path)
{
    if (!Win32IsValidPath(path) || rmdir(path) != 0)
        return FALSE;
    Win32RemoveMenuFolder(path);
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path)
{
    if (!Win32IsValidPath(path))
        return FALSE;
    if (unlink(path) == 0)
        return TRUE;
    // A shell link is kept as its desktop entry; no other name stands for one.
    if (errno != ENOENT || !Win32IsLinkFile(path))
        return FALSE;
    const std::string entry = Win32LinkEntryPath(path);
    if (unlink(entry.c_str()) != 0)
        return FALSE;
    const std::size_t slash = entry.find_last_of(PATH_SEPARATOR);
    if (slash != std::string::npos)
        Win32UpdateMenuFolder(entry.substr(0, slash));
    return TRUE;
}

BOOL CopyFileA(LPCSTR source, LPCSTR destination, BOOL failIfExists)
{
    if (!Win32IsValidPath(source) || !Win32IsValidPath(destination))
        return FALSE;
    FileDescriptor in(open(source, O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) || !Win32PrepareLocationFor(destination))
        return FALSE;

    const char* slash = std::strrchr(destination, PATH_SEPARATOR);
    std::string temp = slash ? std::string(destination, slash + 1) : std::string();
    temp += ".copy-XXXXXX";
    FileDescriptor out(mkostemp(temp.data(), O_CLOEXEC));
    if (out.get() < 0)
        return FALSE;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    bool ok = copyContents(in.get(), out.get()) && fchmod(out.get(), st.st_mode & 0777) == 0 &&
              futimens(out.get(), times) == 0;
    ok = out.close() && ok;
    ok = ok && publish(temp, destination, failIfExists);
    unlink(temp.c_str());  // gone already after a rename; the extra name after a link
    return ok ? TRUE : FALSE;
}

namespace {

struct FindHandle {
    bool dummy = true;
};

}  // namespace

HANDLE FindFirstFileA(LPCSTR path, WIN32_FIND_DATAA* data)
{
    struct stat st {};
    if (!Win32IsValidPath(path) || !data || lstat(path, &st) != 0)
        return INVALID_HANDLE_VALUE;
    const char* slash = std::strrchr(path, PATH_SEPARATOR);
    const char* name = slash ? slash + 1 : path;
    if (std::strlen(name) >= MAX_PATH)
        return INVALID_HANDLE_VALUE;
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    const auto bytes = static_cast<std::uint64_t>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(bytes >> 32);
    data->nFileSizeLow = static_cast<DWORD>(bytes & 0xFFFFFFFFu);
    std::strcpy(data->cFileName, name);
    return new FindHandle;
}

BOOL FindClose(HANDLE find)
{
    if (!find || find == INVALID_HANDLE_VALUE)
        return FALSE;
    delete static_cast<FindHandle*>(find);
    return TRUE;
}
