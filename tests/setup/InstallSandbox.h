// A whole installation inside a temporary folder: a distribution folder to
// start Setup from, and a per-user home holding the system directory, the
// Windows directory and the "Programs" folder, all found by the platform's
// own defaults.
#pragma once

#include "TempDir.h"

#include "InstallNames.h"
#include "MorvaneVersion.h"
#include "winlocations.h"
#include "winscript.h"
#include "winwindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

inline const std::vector<std::string> kDistProgramFiles = {"Morvane.exe", "Morvane.hlp", "Test.jpg", "Remover.exe"};
inline const std::vector<std::string> kDistLibraries = {"Mfc40.dll", "Msvcrt40.dll", "Ctl3d32.dll", "Mfc40loc.dll"};
inline const std::vector<std::string> kLinkFiles = {"Morvane.LNK", "Morvane Hilfe.LNK", "Morvane Uninstaller.LNK"};
// The same links as the platform keeps them: desktop entries.
inline const std::vector<std::string> kLinkEntries = {"Morvane.desktop", "Morvane Hilfe.desktop",
                                                      "Morvane Uninstaller.desktop"};

inline std::string readText(const fs::path& path)
{
    const std::vector<std::uint8_t> bytes = readFile(path.string());
    return {bytes.begin(), bytes.end()};
}

inline void writeText(const fs::path& path, const std::string& text)
{
    writeFile(path.string(), std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A small ELF file of one section ".morvane.version" holding stamp: what
// the programs and libraries carry as their version resource.
inline std::string elfWithVersionSection(const std::string& stamp)
{
    const std::string names = std::string("\0.morvane.version\0.shstrtab\0", 28);
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    header.e_shstrndx = 2;
    header.e_shoff = sizeof header + stamp.size() + names.size();
    Elf64_Shdr sections[3]{};
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_PROGBITS;
    sections[1].sh_offset = sizeof header;
    sections[1].sh_size = stamp.size();
    sections[2].sh_name = 18;
    sections[2].sh_type = SHT_STRTAB;
    sections[2].sh_offset = sizeof header + stamp.size();
    sections[2].sh_size = names.size();
    std::string file(reinterpret_cast<const char*>(&header), sizeof header);
    file += stamp + names;
    file.append(reinterpret_cast<const char*>(sections), sizeof sections);
    return file;
}

// The version resource of a program or library of build number build.
inline std::string versionStamp(const std::string& originalFilename, int build, const std::string& marker = "",
                                std::string version = "", int minor = 7)
{
    const std::string release = "1." + std::to_string(minor) + ".";
    const std::string parts = release + std::to_string(build) + ".0";
    if (version.empty())
        version = release + std::to_string(build);
    const std::string fields[] = {"OriginalFilename=" + originalFilename,
                                  "InternalName=x",
                                  "FileVersion=" + parts,
                                  "ProductVersion=" + parts,
                                  "Version=" + version,
                                  "Marker=" + marker};
    std::string stamp;
    for (const std::string& field : fields)
        stamp += field + '\0';
    return stamp;
}

inline constexpr int kThisBuild = MORVANE_VERSION_BUILD;

// A program or library of an earlier version than this build, whatever its
// build number (0 where git cannot count the commits): of release 1.6.
inline std::string earlierFile(const std::string& originalFilename)
{
    return elfWithVersionSection(versionStamp(originalFilename, kThisBuild, "", "", 6));
}

// In lower-case hex (GuiTestMain.cpp).
std::string sha256Of(const std::string& bytes);

// Names in a folder; empty when it does not exist.
inline std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

// Every file below a folder with its content: a before/after picture.
inline std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        files[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? readText(entry.path()) : "<dir>";
    return files;
}

// A path of exactly length characters below base, in components the file
// system accepts.
inline std::string pathOfLength(const fs::path& base, std::size_t length)
{
    std::string path = base.string();
    std::size_t left = length - path.size();  // at least 2: a separator and a name
    while (left > 101) {
        const std::size_t name = left == 102 ? 99 : 100;
        path += '/' + std::string(name, 'd');
        left -= name + 1;
    }
    return path + '/' + std::string(left - 1, 'e');
}

class InstallSandbox {
public:
    InstallSandbox() : m_home(m_temp.path() / "home"), m_dist(m_temp.path() / "dist")
    {
        // A new user's home: empty. The platform makes its folders when
        // something is put into them.
        fs::create_directories(m_home);
        fs::create_directories(m_dist);
        remember("HOME");
        remember("XDG_CONFIG_HOME");
        remember("XDG_DATA_HOME");
        setenv("HOME", m_home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        Win32ResetLocations();
        char* cwd = getcwd(nullptr, 0);
        m_previousCwd = cwd;
        std::free(cwd);
        enter(m_dist);
    }
    ~InstallSandbox()
    {
        Win32ResetLocations();
        if (chdir(m_previousCwd.c_str()) != 0) {
            // the temporary folder goes anyway
        }
        for (const auto& [name, value] : m_environment) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    InstallSandbox(const InstallSandbox&) = delete;
    InstallSandbox& operator=(const InstallSandbox&) = delete;

    const fs::path& home() const { return m_home; }
    const fs::path& dist() const { return m_dist; }
    fs::path target() const { return m_home / "Morvane"; }
    fs::path systemDir() const { return m_home / ".local/lib"; }
    fs::path programsDir() const { return m_home / ".local/share/applications"; }
    fs::path startMenu() const { return programsDir() / "Morvane"; }
    // What makes the folder a folder of the applications menu.
    fs::path menuFile() const { return m_home / ".config/menus/applications-merged/Morvane.menu"; }
    fs::path directoryEntry() const { return m_home / ".local/share/desktop-directories/Morvane.directory"; }

    // The files Setup copies, each with its own content; programs executable.
    void writeDistribution(const std::set<std::string>& leaveOut = {}, const std::string& version = "1")
    {
        for (const std::vector<std::string>* table : {&kDistProgramFiles, &kDistLibraries}) {
            for (const std::string& name : *table) {
                if (leaveOut.contains(name))
                    continue;
                writeText(m_dist / name, contentOf(name, version));
                if (name.ends_with(".exe"))
                    chmod((m_dist / name).c_str(), 0755);
            }
        }
    }
    // Programs and libraries are files of the suite of this build, the
    // sample picture and the help contents some Setup copied: what an
    // installation holds. Each version's bytes are its own.
    static std::string contentOf(const std::string& name, const std::string& version = "1")
    {
        const std::string text = "content of " + name + " #" + version + "\n";
        if (name.ends_with(".exe") || name.ends_with(".dll"))
            return elfWithVersionSection(versionStamp(name, kThisBuild, text));
        if (name == "Test.jpg" || name == "Morvane.hlp")
            AddShippedContent(name, sha256Of(text));
        return text;
    }

    void enter(const fs::path& folder) { ASSERT_EQ(chdir(folder.c_str()), 0) << folder; }

private:
    void remember(const char* name)
    {
        const char* value = std::getenv(name);
        m_environment.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    TempDir m_temp;
    fs::path m_home;
    fs::path m_dist;
    std::string m_previousCwd;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_environment;
};

// A desktop entry read back: key → unescaped value.
inline std::map<std::string, std::string> readDesktopEntry(const fs::path& path)
{
    std::map<std::string, std::string> keys;
    const std::string text = readText(path);
    std::size_t start = 0;
    bool inGroup = false;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line == "[Desktop Entry]") {
            inGroup = true;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inGroup || eq == std::string::npos)
            continue;
        std::string value;
        for (std::size_t i = eq + 1; i < line.size(); ++i) {
            if (line[i] != '\\' || i + 1 == line.size()) {
                value += line[i];
                continue;
            }
            switch (line[++i]) {
            case 's': value += ' '; break;
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            default: value += line[i]; break;
            }
        }
        keys[line.substr(0, eq)] = value;
    }
    return keys;
}

// One quoted Exec argument back to the program path.
inline std::string unquoteExec(const std::string& exec)
{
    if (exec.size() < 2 || exec.front() != '"' || exec.back() != '"')
        return "<not quoted: " + exec + ">";
    std::string program;
    for (std::size_t i = 1; i + 1 < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 2 < exec.size())
            ++i;
        else if (exec[i] == '%' && exec[i + 1] == '%')
            ++i;
        program += exec[i];
    }
    return program;
}

// Every quoted Exec argument back to its text; empty when one is not quoted.
inline std::vector<std::string> execArguments(const std::string& exec)
{
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < exec.size()) {
        if (exec[start] != '"')
            return {};
        std::size_t end = start + 1;
        while (end < exec.size() && exec[end] != '"')
            end += exec[end] == '\\' ? 2 : 1;
        if (end >= exec.size())
            return {};
        arguments.push_back(unquoteExec(exec.substr(start, end + 1 - start)));
        start = end + 1;
        if (start < exec.size() && exec[start++] != ' ')
            return {};
    }
    return arguments;
}
