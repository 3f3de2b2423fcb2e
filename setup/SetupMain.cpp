#include "Backdrop.h"
#include "CreateLink.h"
#include "InstallNames.h"
#include "LicenseText.h"
#include "Setup.h"
#include "SetupIds.h"

#include "windialogs.h"
#include "winfiles.h"
#include "winlink.h"
#include "winlocations.h"
#include "winwindows.h"

#include "MorvaneVersion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kCaptionAborted = "Installation abgebrochen";
constexpr const char* kTargetFolderName = "Morvane";

constexpr const char* kWelcomeText =
    "Dieses Programm installiert Morvane auf Ihrem Rechner. Wenn Sie die Installation abbrechen wollen, "
    "wählen Sie Abbrechen, zum Fortsetzen OK.\r\n"
    "\r\n"
    "Lizenz:\r\n" MORVANE_LICENSE_TEXT
    "\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "Morvane-Projekt\r\n"
    "Am Bildrand 7\r\n"
    "10115 Berlin\r\n"
    "E-Mail: kontakt@morvane.example\r\n"
    "\r\n"
    "ACHTUNG:\r\n"
    "Morvane wird ohne jede Gewährleistung geliefert, wie die Lizenz oben sagt.";

// Process-wide, as the installation is one pass.
HINSTANCE g_instance = nullptr;
HWND g_backdrop = nullptr;
char g_systemDir[MAX_PATH];
char g_windowsDir[MAX_PATH];
char g_targetDir[MAX_PATH];
char g_startMenuDir[MAX_PATH];
const LinkCreator g_linkCreator;

void abortInstall(const char* text)
{
    MessageBoxA(g_backdrop, text, kCaptionAborted, MB_OK | MB_ICONWARNING);
}

INT_PTR welcomeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: SetDlgItemTextA(dialog, IDC_LICENSE, kWelcomeText); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR directoryDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextA(dialog, IDC_DIRECTORY, g_targetDir);
        // No more can be typed than the buffer keeps: nothing is cut off unseen.
        SendDlgItemMessageA(dialog, IDC_DIRECTORY, EM_LIMITTEXT, MAX_PATH - 1, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            GetDlgItemTextA(dialog, IDC_DIRECTORY, g_targetDir, MAX_PATH);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CopyingDlgProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

bool readDirectories()
{
    const UINT system = GetSystemDirectoryA(g_systemDir, MAX_PATH);
    const UINT windows = GetWindowsDirectoryA(g_windowsDir, MAX_PATH);
    if (system == 0 || system >= MAX_PATH || windows == 0 || windows >= MAX_PATH)
        return false;
    // The default target: the folder "Morvane" in the root of the drive that
    // holds the Windows directory.
    char root[MAX_PATH];
    const UINT rootLength = GetDriveRootA(g_windowsDir, root, MAX_PATH);
    if (rootLength == 0 || rootLength + std::strlen(kTargetFolderName) + 1 > MAX_PATH)
        return false;
    std::strcpy(g_targetDir, root);
    std::strcat(g_targetDir, kTargetFolderName);
    return true;
}

// Whether both name regular files of the same bytes.
bool sameContents(const char* first, const char* second)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!Win32IsValidPath(first) || !Win32IsValidPath(second) || !fs::is_regular_file(first, error) ||
        !fs::is_regular_file(second, error) || fs::file_size(first, error) != fs::file_size(second, error) || error)
        return false;
    std::ifstream a(first, std::ios::binary);
    std::ifstream b(second, std::ios::binary);
    char chunkA[64 * 1024];
    char chunkB[sizeof chunkA];
    while (a && b) {
        a.read(chunkA, sizeof chunkA);
        b.read(chunkB, sizeof chunkB);
        if (a.gcount() != b.gcount() || std::memcmp(chunkA, chunkB, static_cast<std::size_t>(a.gcount())) != 0)
            return false;
    }
    return a.eof() && b.eof();
}

// What becomes of one file of the distribution at its destination.
struct Placement {
    const char* name;
    std::string destination;
    enum Action { Copy, Keep, Replace } action = Copy;
};

constexpr std::array<WORD, 4> kThisVersion = {MORVANE_VERSION_MAJOR, MORVANE_VERSION_MINOR, MORVANE_VERSION_BUILD, 0};

// An earlier installation of Morvane is brought up to this one: a file of
// exactly the bytes to be copied counts as copied; a program, library,
// sample picture or help file that an earlier (or this) Setup put there is
// replaced, a library only when it is older than the one the programs need.
// A newer version or anybody else's file stops Setup before anything is
// copied, with the file named and what to do, so that an older Setup never
// breaks a newer installation and nothing of the user's is overwritten.
// Missing sources and paths that do not fit are left to the copy, which
// fails on them with the step's own message.
bool placeFile(const char* name, const char* folder, bool library, std::vector<Placement>& placements,
               std::string& refusal)
{
    char destination[MAX_PATH];
    if (!PathJoinA(destination, MAX_PATH, folder, name)) {
        placements.push_back({name, ""});
        return true;
    }
    Placement placement{name, destination};
    const FileOwner owner = WhoseFile(destination, name);
    if (owner.kind == FileOwner::Nobody) {
        placements.push_back(placement);
        return true;
    }
    if (sameContents(name, destination)) {
        placement.action = Placement::Keep;
        placements.push_back(placement);
        return true;
    }
    if (owner.kind == FileOwner::Other) {
        refusal = std::string(destination) +
                  " gehört nicht zu Morvane. Verschieben oder löschen Sie die Datei, und starten Sie Setup noch "
                  "einmal.";
        return false;
    }
    // This installation's version of the file: the distribution's own file
    // says it, else this Setup's build.
    const std::optional<Win32FileVersion> ours = Win32GetFileVersion(name);
    const std::array<WORD, 4> thisVersion = ours ? ours->productVersion : kThisVersion;
    const std::string thisVersionText = ours ? ours->version : MORVANE_VERSION;
    if (owner.hasVersion && Win32IsEarlierVersion(thisVersion, owner.productVersion)) {
        refusal = std::string(destination) +
                  " ist neuer als diese Installation. Installieren Sie eine neuere Version von Morvane, oder "
                  "löschen Sie die Datei, wenn Sie wirklich diese ältere installieren wollen.";
        return false;
    }
    // A library of this very version is the one the programs need; a build
    // with uncommitted changes may differ from another of the same number.
    const bool sameBuild = owner.hasVersion && owner.version == thisVersionText &&
                           !std::string_view(thisVersionText).ends_with("+dirty");
    placement.action = library && sameBuild ? Placement::Keep : Placement::Replace;
    placements.push_back(placement);
    return true;
}

bool placeFiles(std::vector<Placement>& programs, std::vector<Placement>& libraries, std::string& refusal)
{
    for (const char* name : kProgramFiles)
        if (!placeFile(name, g_targetDir, false, programs, refusal))
            return false;
    for (const char* name : kSharedLibraries)
        if (!placeFile(name, g_systemDir, true, libraries, refusal))
            return false;
    return true;
}

bool copyFiles(const std::vector<Placement>& placements)
{
    for (const Placement& placement : placements) {
        if (placement.destination.empty())
            return false;
        if (placement.action != Placement::Keep &&
            !CopyFileA(placement.name, placement.destination.c_str(), placement.action == Placement::Copy))
            return false;
    }
    return true;
}

// The Start-menu folder as an earlier installation leaves it: empty (its
// links were never made) or holding only our own links (a removal that
// stopped halfway). A folder holding anything else is not ours to fill.
bool isLeftOverStartMenuFolder(const char* folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!Win32IsValidPath(folder) || !fs::is_directory(fs::symlink_status(folder, error)))
        return false;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const bool ours = std::any_of(kLinks.begin(), kLinks.end(), [&](const LinkEntry& link) {
            return fs::path(Win32LinkEntryPath(link.linkFile)).filename() == name;
        });
        if (!ours || !fs::is_regular_file(entry.symlink_status(error)))
            return false;
    }
    return !error;
}

bool createLinks()
{
    if (!GetStartMenuFolder(g_startMenuDir))
        return false;
    if (!CreateDirectoryA(g_startMenuDir, nullptr) && !isLeftOverStartMenuFolder(g_startMenuDir))
        return false;
    for (const LinkEntry& entry : kLinks) {
        char target[MAX_PATH];
        char link[MAX_PATH];
        char optionFile[MAX_PATH];
        std::vector<std::string> arguments;
        if (entry.option) {
            if (!PathJoinA(optionFile, MAX_PATH, g_targetDir, entry.optionFile))
                return false;
            arguments = {entry.option, optionFile};
        }
        if (!PathJoinA(target, MAX_PATH, g_targetDir, entry.target) ||
            !PathJoinA(link, MAX_PATH, g_startMenuDir, entry.linkFile) ||
            !g_linkCreator.CreateLink(target, link, entry.description, g_targetDir, arguments))
            return false;
    }
    return true;
}

void closeDialog(HWND dialog)
{
    ShowWindow(dialog, SW_HIDE);
    DestroyWindow(dialog);
}

}  // namespace

int Setup::WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    g_instance = instance;
    g_systemDir[0] = g_windowsDir[0] = g_targetDir[0] = g_startMenuDir[0] = '\0';

    g_backdrop = CreateBackdrop(instance, "Setup", "Morvane Setup");

    if (!readDirectories()) {
        abortInstall("Bei der Installation ist ein Fehler aufgetreten");
        return 0;
    }
    if (DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_WELCOME), g_backdrop, welcomeDlgProc, 0) != IDOK ||
        DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_DIRECTORY), g_backdrop, directoryDlgProc, 0) != IDOK) {
        abortInstall("Morvane wurde nicht vollständig installiert");
        return 0;
    }

    if (const std::size_t length = std::strlen(g_targetDir); length > 0 && g_targetDir[length - 1] == PATH_SEPARATOR)
        g_targetDir[length - 1] = '\0';
    // The menu entries name the programs by their path, and launchers that
    // look for the program before they undo the entry's "%%" escape find none
    // in a folder with "%" in its name: such a folder is refused as one the
    // files cannot be copied into, and nothing is made of it.
    const bool targetUsable = std::strchr(g_targetDir, '%') == nullptr;
    if (targetUsable)
        CreateDirectoryA(g_targetDir, nullptr);  // may be there already

    const HCURSOR previousCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HWND copying = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_COPYING), g_backdrop, CopyingDlgProc, 0);

    std::vector<Placement> programs;
    std::vector<Placement> libraries;
    std::string refusal;
    if (targetUsable && !placeFiles(programs, libraries, refusal)) {
        closeDialog(copying);
        abortInstall(refusal.c_str());
        return 0;
    }
    if (!targetUsable || !copyFiles(programs)) {
        closeDialog(copying);
        abortInstall("Fehler beim Kopieren der Programm-Dateien");
        return 0;
    }
    if (!copyFiles(libraries)) {
        closeDialog(copying);
        abortInstall("Fehler beim Kopieren der shared Dlls");
        return 0;
    }
    if (!createLinks()) {
        closeDialog(copying);
        abortInstall("Konnte Links nicht erstellen");
        return 0;
    }

    closeDialog(copying);
    SetCursor(previousCursor);
    MessageBoxA(g_backdrop, "Morvane wurde erfolgreich installiert", "Installation beendet",
                MB_OK | MB_ICONINFORMATION);
    return 0;
}
