// The installed programs' own library loader: where it looks, and what a
// program copied out of the build says when a library is missing.
#include "InstallSandbox.h"

#include "winloader.h"
#include "winversion.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <strings.h>
#include <sys/wait.h>

namespace {

const fs::path kBuiltDist = MORVANE_DIST_DIR;

struct ProgramRun {
    int status = -1;
    std::string output;
};

// A program started as a user would start it: its own HOME, no display, and
// no library path of the build.
ProgramRun runProgram(const fs::path& program, const fs::path& home)
{
    const std::string command = "cd '" + program.parent_path().string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LD_LIBRARY_PATH HOME='" +
                                home.string() + "' '" + program.string() + "' 2>&1";
    ProgramRun run;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
            run.output.append(chunk, n);
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

std::string dynamicSection(const fs::path& file)
{
    std::string output;
    if (FILE* pipe = popen(("readelf -d '" + file.string() + "' 2>&1").c_str(), "r")) {
        char chunk[4096];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
            output.append(chunk, n);
        pclose(pipe);
    }
    return output;
}

TEST(LibraryLoader, SearchesTheProgramFolderThenTheRunningUsersSystemDirectory)
{
    InstallSandbox box;
    const std::vector<std::string> path = Win32LibrarySearchPath();
    ASSERT_GE(path.size(), 2u);
    EXPECT_EQ(path.front(), fs::canonical("/proc/self/exe").parent_path().string());
    EXPECT_EQ(path.back(), box.systemDir().string());

    // Another user: the system directory follows the home, at run time.
    setenv("HOME", (box.home() / "anders").c_str(), 1);
    EXPECT_EQ(Win32LibrarySearchPath().back(), (box.home() / "anders/.local/lib").string());
}

TEST(LibraryLoader, TheFirstFolderHoldingTheLibraryWins)
{
    TempDir temp;
    const fs::path own = temp.path() / "own", system = temp.path() / "system";
    fs::create_directories(own);
    fs::create_directories(system);
    const std::vector<std::string> path = {own.string(), system.string()};

    EXPECT_EQ(Win32FindLibrary("Ctl3d32.dll", path), std::nullopt);
    writeText(system / "Ctl3d32.dll", "system");
    EXPECT_EQ(Win32FindLibrary("Ctl3d32.dll", path), (system / "Ctl3d32.dll").string());
    writeText(own / "Ctl3d32.dll", "own");
    EXPECT_EQ(Win32FindLibrary("Ctl3d32.dll", path), (own / "Ctl3d32.dll").string());
    // A folder of that name is no library.
    fs::create_directories(own / "Msvcrt40.dll");
    EXPECT_EQ(Win32FindLibrary("Msvcrt40.dll", path), std::nullopt);
}

TEST(LibraryLoader, DistributedFilesNameNoLibraryOfOursAndNoFolder)
{
    for (const std::string name : {"Setup.exe", "Remover.exe", "Morvane.exe"}) {
        const std::string section = dynamicSection(kBuiltDist / name);
        ASSERT_NE(section.find("NEEDED"), std::string::npos) << name << section;
        for (const std::string& library : kDistLibraries)
            EXPECT_EQ(section.find("[" + library + "]"), std::string::npos) << name << " needs " << library;
        EXPECT_EQ(section.find("RUNPATH"), std::string::npos) << name << section;
        EXPECT_EQ(section.find("RPATH"), std::string::npos) << name << section;
    }
    for (const std::string& name : kDistLibraries) {
        const std::string section = dynamicSection(kBuiltDist / name);
        EXPECT_NE(section.find("Library runpath: [$ORIGIN]"), std::string::npos) << name << section;
        EXPECT_EQ(section.find(fs::path(MORVANE_DIST_DIR).parent_path().string()), std::string::npos) << name;
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The same commit built in another folder gives the same files: none names
// the folders it was built from (debug information, __FILE__), and each
// program and library carries its version resource with this build's version.
TEST(LibraryLoader, DistributedFilesNameNoFolderOfTheBuildAndCarryTheirVersion)
{
    const std::string build = fs::path(MORVANE_DIST_DIR).parent_path().string();
    for (const auto& entry : fs::directory_iterator(kBuiltDist)) {
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The sanitizers' own records of source places keep the compiler's
        // full paths; such a build is never distributed.
        if (!kSanitized) {
            EXPECT_EQ(bytes.find(MORVANE_SOURCE_DIR "/"), std::string::npos) << name;
            EXPECT_EQ(bytes.find(build + "/"), std::string::npos) << name;
        }
        if (!name.ends_with(".exe") && !name.ends_with(".dll"))
            continue;
        const std::optional<Win32FileVersion> version = Win32GetFileVersion(entry.path().c_str());
        ASSERT_TRUE(version) << name;
        EXPECT_EQ(strcasecmp(version->originalFilename.c_str(), name.c_str()), 0) << name;
        EXPECT_EQ(version->version, MORVANE_VERSION) << name;
        EXPECT_EQ(version->productVersion,
                  (std::array<WORD, 4>{MORVANE_VERSION_MAJOR, MORVANE_VERSION_MINOR, MORVANE_VERSION_BUILD, 0}))
            << name;
    }
}

// A program copied out of the build with some of its libraries.
TEST(LibraryLoader, AMissingOrIncompleteLibraryIsNamedAndEndsTheProgram)
{
    struct Case {
        std::string what;
        std::string program;
        std::vector<std::string> inSystemDir;
        std::string copiedAsCtl3d32;  // a wrong library beside the program
        std::string message;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"none at all", "Remover.exe", {}, "", "Die Datei Mfc40loc.dll wurde nicht gefunden."},
        {"one missing", "Remover.exe", {"Mfc40loc.dll", "Msvcrt40.dll", "Mfc40.dll"}, "",
         "Die Datei Ctl3d32.dll wurde nicht gefunden."},
        {"an entry point missing", "Remover.exe", {"Mfc40loc.dll", "Msvcrt40.dll"}, "Mfc40loc.dll",
         "Der Einsprungpunkt GetDlgItem(HWND__*, int) wurde in der Datei "},
        // The editor loads the framework too.
        {"the framework missing", "Morvane.exe", {"Mfc40loc.dll", "Msvcrt40.dll", "Ctl3d32.dll"}, "",
         "Die Datei Mfc40.dll wurde nicht gefunden."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (kSanitized && c.program == "Morvane.exe")
            continue;  // the sanitizers' build keeps the framework inside the editor
        TempDir temp;
        const fs::path folder = temp.path() / "Morvane", home = temp.path() / "home";
        fs::create_directories(folder);
        fs::create_directories(home / ".local/lib");
        fs::copy_file(kBuiltDist / c.program, folder / c.program);
        for (const std::string& name : c.inSystemDir)
            fs::copy_file(kBuiltDist / name, home / ".local/lib" / name);
        if (!c.copiedAsCtl3d32.empty())
            fs::copy_file(kBuiltDist / c.copiedAsCtl3d32, folder / "Ctl3d32.dll");

        const ProgramRun run = runProgram(folder / c.program, home);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.program + ": " + c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("cannot open shared object"), std::string::npos) << run.output;
        if (c.inSystemDir.empty()) {
            EXPECT_NE(run.output.find("Gesucht in:\n" + folder.string() + "\n" + (home / ".local/lib").string()),
                      std::string::npos)
                << run.output;
        }
        if (!c.copiedAsCtl3d32.empty()) {
            EXPECT_NE(run.output.find((folder / "Ctl3d32.dll").string() + " nicht gefunden."), std::string::npos)
                << run.output;
        }
    }
}

// A later Setup must know this build's Test.jpg and Morvane.hlp as Morvane's
// own, or it would refuse to replace them: their contents must be listed in
// the source table, not only added by this build.
TEST(ShippedContents, ContainTheBuildsOwn)
{
    std::ifstream in(MORVANE_SOURCE_DIR "/setup/shipped-contents.txt");
    ASSERT_TRUE(in);
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(kOwnContents.empty());
    for (const ShippedContent& own : kOwnContents) {
        const std::string line = std::string(own.name) + " " + own.sha256;
        EXPECT_NE(list.find("\n" + line + "\n"), std::string::npos)
            << "add this line to setup/shipped-contents.txt: " << line;
    }
}

}  // namespace
