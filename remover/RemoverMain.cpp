#include "Backdrop.h"
#include "InstallNames.h"
#include "Remover.h"
#include "RemoverIds.h"

#include "windialogs.h"
#include "winfiles.h"
#include "winwindows.h"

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

// By bare name, from the current directory; the first that stays stops it.
void deleteProgramFiles()
{
    for (const char* name : kProgramFiles)
        if (!DeleteFileA(name))
            return;
}

void deleteLinks()
{
    char folder[MAX_PATH];
    if (!GetStartMenuFolder(folder))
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
    if (MessageBoxA(backdrop, "Wollen Sie wirklich Morvane desinstallieren?", "Desinstallation",
                    MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return 0;

    const HCURSOR previousCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HWND removing = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_REMOVING), backdrop, RemovingDlgProc, 0);

    deleteProgramFiles();
    deleteLinks();

    ShowWindow(removing, SW_HIDE);
    DestroyWindow(removing);
    SetCursor(previousCursor);
    MessageBoxA(backdrop, "Desinstallation abgeschlossen. Einige Dateien konnten nicht entfernt werden.",
                "Desinstallation", MB_OK | MB_ICONINFORMATION);
    return 0;
}
