#include "Backdrop.h"
#include "InstallNames.h"
#include "Remover.h"
#include "RemoverIds.h"

#include "windialogs.h"
#include "winfiles.h"
#include "winlink.h"
#include "winlocations.h"
#include "winwindows.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The program files Remover deletes: Setup's, less itself, plus the index
// the help viewer writes beside the help file.
constexpr const char* kProgramFiles[] = {"Morvane.exe", "Morvane.hlp", "Test.jpg", "Morvane.gid"};

INT_PTR RemovingDlgProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

bool directoriesAvailable()
{
    char systemDir[MAX_PATH];
    char windowsDir[MAX_PATH];
    const UINT system = GetSystemDirectoryA(systemDir, MAX_PATH);
    const UINT windows = GetWindowsDirectoryA(windowsDir, MAX_PATH);
    return system != 0 && system < MAX_PATH && windows != 0 && windows < MAX_PATH;
}

// The folder Remover lies in: the installation it belongs to, wherever it
// is started from.
bool ownFolder(char (&folder)[MAX_PATH])
{
    if (GetModuleFileNameA(nullptr, folder, MAX_PATH) == 0)
        return false;
    char* slash = std::strrchr(folder, PATH_SEPARATOR);
    if (!slash)
        return false;
    *(slash == folder ? slash + 1 : slash) = '\0';
    return true;
}

// Setup beside Remover: the distribution folder, not an installation.
bool isDistributionFolder(const char* folder)
{
    char setup[MAX_PATH];
    WIN32_FIND_DATAA found;
    if (!PathJoinA(setup, MAX_PATH, folder, "Setup.exe"))
        return false;
    HANDLE find = FindFirstFileA(setup, &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

// From Remover's own folder, and only what Setup put there (the help
// viewer's index goes with the help); the first that stays stops it.
void deleteProgramFiles(const char* folder)
{
    for (const char* name : kProgramFiles) {
        char path[MAX_PATH];
        if (!PathJoinA(path, MAX_PATH, folder, name))
            return;
        const bool setups = std::strcmp(name, "Morvane.gid") == 0 || WhoseFile(path, name).kind == FileOwner::Morvane;
        if (!setups || !DeleteFileA(path))
            return;
    }
}

// Whether the menu's entries start another installation than Remover's
// own: the editor's entry names its working directory, the target folder.
bool linksOfAnotherInstallation(const char* linkFolder, const char* ownFolder)
{
    char link[MAX_PATH];
    char directory[MAX_PATH];
    ShellLink entry;
    if (!PathJoinA(link, MAX_PATH, linkFolder, kLinks[0].linkFile) || entry.Load(link) != S_OK ||
        entry.GetWorkingDirectory(directory, MAX_PATH) != S_OK || directory[0] == '\0')
        return false;
    std::error_code error;
    return !std::filesystem::equivalent(directory, ownFolder, error);
}

void deleteLinks(const char* ownFolder)
{
    char folder[MAX_PATH];
    if (!GetStartMenuFolder(folder) || linksOfAnotherInstallation(folder, ownFolder))
        return;
    for (const LinkEntry& entry : kLinks) {
        char link[MAX_PATH];
        // A path that does not fit is a link that cannot be deleted.
        if (!PathJoinA(link, MAX_PATH, folder, entry.linkFile) || !DeleteFileA(link))
            return;
    }
    RemoveDirectoryA(folder);  // fails, as it should, while anything is left in it
}

}  // namespace

int Remover::WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    HWND backdrop = CreateBackdrop(instance, "Desinstaller", "Morvane Desinstallation");

    if (!directoriesAvailable()) {
        MessageBoxA(backdrop, "Bei der Desinstallation ist ein Fehler aufgetreten", "Desinstallation abgebrochen",
                    MB_OK | MB_ICONWARNING);
        MessageBoxA(backdrop, "An error occured during deinstallation (path too long)!", "Deinstallation aborted",
                    MB_OK | MB_ICONWARNING);
        return 0;
    }
    char folder[MAX_PATH];
    if (!ownFolder(folder)) {
        MessageBoxA(backdrop, "Bei der Desinstallation ist ein Fehler aufgetreten", "Desinstallation abgebrochen",
                    MB_OK | MB_ICONWARNING);
        return 0;
    }
    if (isDistributionFolder(folder)) {
        MessageBoxA(backdrop,
                    "Remover wurde im Verzeichnis der Verteilung gestartet, neben Setup.exe, und entfernt hier "
                    "nichts. Starten Sie \"Morvane Uninstaller\" im Anwendungsmenü oder Remover.exe im "
                    "Verzeichnis, in das Morvane installiert wurde.",
                    "Desinstallation abgebrochen", MB_OK | MB_ICONWARNING);
        return 0;
    }
    if (MessageBoxA(backdrop, "Wollen Sie wirklich Morvane desinstallieren?", "Desinstallation",
                    MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return 0;

    const HCURSOR previousCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HWND removing = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_REMOVING), backdrop, RemovingDlgProc, 0);

    deleteProgramFiles(folder);
    deleteLinks(folder);

    ShowWindow(removing, SW_HIDE);
    DestroyWindow(removing);
    SetCursor(previousCursor);
    MessageBoxA(backdrop, "Desinstallation abgeschlossen. Einige Dateien konnten nicht entfernt werden.",
                "Desinstallation", MB_OK | MB_ICONINFORMATION);
    return 0;
}
