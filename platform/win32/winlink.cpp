#include "winlink.h"

#include "winlocations.h"

#include <QString>
#include <QUrl>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The program as one quoted argument of the Exec key: nothing in the path is
// taken for a field code or a shell character.
std::string execArgument(std::string_view program)
{
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string entryName(LPCSTR linkFile)
{
    std::string name = linkFile;
    if (const auto slash = name.find_last_of(PATH_SEPARATOR); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".lnk") == 0)
        name.resize(name.size() - 4);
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

} // namespace

HRESULT ShellLink::SetPath(LPCSTR target)
{
    if (!target || !*target)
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
    if (!directory)
        return E_INVALIDARG;
    m_workingDirectory = *directory ? absolute(directory) : std::string();
    return S_OK;
}

HRESULT ShellLink::Save(LPCSTR linkFile)
{
    if (!linkFile || !*linkFile || m_target.empty())
        return E_INVALIDARG;
    std::string entry = "[Desktop Entry]\n";
    if (isExecutableFile(m_target)) {
        entry += "Type=Application\n";
        entry += "Name=" + escapeValue(entryName(linkFile)) + "\n";
        if (!m_description.empty())
            entry += "Comment=" + escapeValue(m_description) + "\n";
        entry += "Exec=" + escapeValue(execArgument(m_target)) + "\n";
        if (!m_workingDirectory.empty())
            entry += "Path=" + escapeValue(m_workingDirectory) + "\n";
    } else {
        entry += "Type=Link\n";
        entry += "Name=" + escapeValue(entryName(linkFile)) + "\n";
        if (!m_description.empty())
            entry += "Comment=" + escapeValue(m_description) + "\n";
        entry += "URL=" + escapeValue(QUrl::fromLocalFile(QString::fromStdString(m_target)).toEncoded().toStdString()) + "\n";
        // Links have no working directory of their own; keep it anyway.
        if (!m_workingDirectory.empty())
            entry += "X-Morvane-Path=" + escapeValue(m_workingDirectory) + "\n";
    }

    // Written beside the link and renamed into place: never half a link.
    std::string temp = linkFile;
    if (const auto slash = temp.find_last_of(PATH_SEPARATOR); slash != std::string::npos)
        temp.resize(slash + 1);
    else
        temp.clear();
    temp += ".link-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return E_FAIL;
    bool ok = writeAll(fd, entry) && fchmod(fd, 0644) == 0;
    ok = (close(fd) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), linkFile) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return E_FAIL;
    }
    return S_OK;
}
