#include "winlink.h"

#include "winfiles.h"
#include "winlocations.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A link keeps absolute paths, as the shell resolves them when they are set.
std::string absolute(LPCSTR path)
{
    std::error_code error;
    const std::filesystem::path result = std::filesystem::absolute(path, error);
    return error ? std::string(path) : result.string();
}

// A desktop-entry string value stays on its one line.
std::string escapeValue(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c; break;
        }
    }
    if (!out.empty() && out.front() == ' ')
        out.replace(0, 1, "\\s");
    return out;
}

// One quoted argument of the Exec key: nothing in it is taken for a field
// code or a shell character.
std::string execArgument(std::string_view argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

bool endsWithNoCase(const std::string& text, std::string_view suffix)
{
    return text.size() >= suffix.size() &&
           strcasecmp(text.c_str() + text.size() - suffix.size(), std::string(suffix).c_str()) == 0;
}

std::string fileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of(PATH_SEPARATOR);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of(PATH_SEPARATOR);
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string entryName(const std::string& linkFile)
{
    std::string name = fileNameOf(linkFile);
    if (endsWithNoCase(name, ".desktop"))
        name.resize(name.size() - 8);
    return name;
}

bool isExecutableFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Written beside its final name and renamed into place: never half a file.
bool writeReplacing(const std::string& path, const std::string& text)
{
    std::string temp = folderOf(path);
    if (!temp.empty())
        temp += PATH_SEPARATOR;
    temp += ".link-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, text) && fchmod(fd, 0644) == 0;
    ok = (close(fd) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

std::string escapeXml(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// A folder directly in the "Programs" folder, and the files that make it a
// menu: the merged menu file and the directory entry, both named after it.
struct MenuFolder {
    std::string name;
    std::string menuFile;
    std::string directoryEntry;
};

std::optional<MenuFolder> menuFolderOf(const std::string& folder)
{
    const std::optional<std::string> programs = Win32GetLocation(Win32Location::Programs);
    const std::optional<std::string> menus = Win32GetLocation(Win32Location::MergedMenus);
    const std::optional<std::string> directories = Win32GetLocation(Win32Location::DirectoryEntries);
    std::string path = folder;
    while (path.size() > 1 && path.back() == PATH_SEPARATOR)
        path.pop_back();
    const std::string name = fileNameOf(path);
    if (!programs || !menus || !directories || name.empty() || folderOf(path) != *programs)
        return std::nullopt;
    return MenuFolder{name, *menus + PATH_SEPARATOR + name + ".menu",
                      *directories + PATH_SEPARATOR + name + ".directory"};
}

}  // namespace

std::string Win32LinkEntryPath(const std::string& linkFile)
{
    if (endsWithNoCase(linkFile, ".desktop"))
        return linkFile;
    if (endsWithNoCase(linkFile, ".lnk"))
        return linkFile.substr(0, linkFile.size() - 4) + ".desktop";
    return linkFile + ".desktop";
}

bool Win32IsLinkFile(const std::string& path)
{
    return endsWithNoCase(path, ".lnk");
}

void Win32UpdateMenuFolder(const std::string& folder)
{
    const std::optional<MenuFolder> menu = menuFolderOf(folder);
    if (!menu)
        return;
    // The entries by desktop-file id: the path below "Programs", "/" as "-".
    std::vector<std::string> ids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && name.ends_with(".desktop") && !name.starts_with("."))
            ids.push_back(menu->name + "-" + name);
    }
    std::sort(ids.begin(), ids.end());

    std::string text =
        "<!DOCTYPE Menu>\n"
        "<Menu>\n"
        "  <Name>Applications</Name>\n"
        "  <Menu>\n"
        "    <Name>" +
        escapeXml(menu->name) +
        "</Name>\n"
        "    <Directory>" +
        escapeXml(fileNameOf(menu->directoryEntry)) +
        "</Directory>\n"
        "    <Include>\n";
    for (const std::string& id : ids)
        text += "      <Filename>" + escapeXml(id) + "</Filename>\n";
    text +=
        "    </Include>\n"
        "  </Menu>\n"
        "</Menu>\n";
    const std::string directory = "[Desktop Entry]\nType=Directory\nName=" + escapeValue(menu->name) + "\n";
    if (Win32PrepareLocationFor(menu->directoryEntry))
        writeReplacing(menu->directoryEntry, directory);
    if (Win32PrepareLocationFor(menu->menuFile))
        writeReplacing(menu->menuFile, text);
}

void Win32RemoveMenuFolder(const std::string& folder)
{
    if (const std::optional<MenuFolder> menu = menuFolderOf(folder)) {
        unlink(menu->menuFile.c_str());
        unlink(menu->directoryEntry.c_str());
    }
}

HRESULT ShellLink::SetPath(LPCSTR target)
{
    if (!Win32IsValidPath(target))
        return E_INVALIDARG;
    m_target = absolute(target);
    return S_OK;
}

HRESULT ShellLink::SetDescription(LPCSTR description)
{
    if (!description)
        return E_INVALIDARG;
    m_description = description;
    return S_OK;
}

HRESULT ShellLink::SetWorkingDirectory(LPCSTR directory)
{
    if (!directory || (*directory && !Win32IsValidPath(directory)))
        return E_INVALIDARG;
    m_workingDirectory = *directory ? absolute(directory) : std::string();
    return S_OK;
}

HRESULT ShellLink::Load(LPCSTR linkFile)
{
    if (!Win32IsValidPath(linkFile))
        return E_INVALIDARG;
    std::FILE* file = std::fopen(Win32LinkEntryPath(linkFile).c_str(), "rb");
    if (!file)
        return E_FAIL;
    std::string text;
    char chunk[4096];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, file))
        text.append(chunk, got);
    std::fclose(file);
    m_workingDirectory.clear();
    // The key's value with the desktop entry's escapes undone.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.starts_with("Path="))
            continue;
        for (std::size_t i = 5; i < line.size(); ++i) {
            if (line[i] != '\\' || i + 1 == line.size()) {
                m_workingDirectory += line[i];
                continue;
            }
            switch (line[++i]) {
            case 's': m_workingDirectory += ' '; break;
            case 'n': m_workingDirectory += '\n'; break;
            case 't': m_workingDirectory += '\t'; break;
            case 'r': m_workingDirectory += '\r'; break;
            default: m_workingDirectory += line[i]; break;
            }
        }
        break;
    }
    return S_OK;
}

HRESULT ShellLink::GetWorkingDirectory(LPSTR directory, int size) const
{
    if (!directory || size <= 0 || m_workingDirectory.size() + 1 > static_cast<std::size_t>(size))
        return E_INVALIDARG;
    std::memcpy(directory, m_workingDirectory.c_str(), m_workingDirectory.size() + 1);
    return S_OK;
}

HRESULT ShellLink::SetArguments(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
        if (!Win32IsValidPath(argument.c_str()))  // each stays on the entry's one line
            return E_INVALIDARG;
    m_arguments = arguments;
    return S_OK;
}

HRESULT ShellLink::Save(LPCSTR linkFile)
{
    if (!Win32IsValidPath(linkFile) || m_target.empty())
        return E_INVALIDARG;
    const std::string entryFile = Win32LinkEntryPath(linkFile);
    // A document opens with the program the desktop has for it, as the
    // shell opens a link to one.
    std::string command;
    if (isExecutableFile(m_target)) {
        command = execArgument(m_target);
        for (const std::string& argument : m_arguments)
            command += " " + execArgument(argument);
    } else {
        command = "xdg-open " + execArgument(m_target);
    }
    const std::string name = entryName(entryFile);
    std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=" +
        escapeValue(name) + "\n";
    // A comment that repeats the name tells nothing; desktops warn of it.
    if (!m_description.empty() && m_description != name)
        entry += "Comment=" + escapeValue(m_description) + "\n";
    entry += "Exec=" + escapeValue(command) + "\n";
    if (!m_workingDirectory.empty())
        entry += "Path=" + escapeValue(m_workingDirectory) + "\n";

    if (!writeReplacing(entryFile, entry))
        return E_FAIL;
    Win32UpdateMenuFolder(folderOf(entryFile));
    return S_OK;
}
