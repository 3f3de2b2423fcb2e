// Whole installations inside a temporary folder, answered by a script.
#include "InstallSandbox.h"

#include "Setup.h"

namespace {

constexpr const char* kAborted = "Installation abgebrochen";

// The licence file as the dialog shows it: a paragraph a line, paragraphs
// apart by an empty one.
std::string licenseText()
{
    std::string text = readText(MORVANE_SOURCE_DIR "/LICENSE");
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n')
            shown += text[i];
        else if (i + 1 < text.size() && text[i + 1] == '\n')
            shown += "\r\n\r\n", ++i;
        else
            shown += ' ';
    }
    return shown;
}

std::string welcomeText()
{
    const std::vector<std::string> lines = {
        "Dieses Programm installiert Morvane auf Ihrem Rechner. Wenn Sie die Installation abbrechen wollen, wählen "
        "Sie Abbrechen, zum Fortsetzen OK.",
        "",
        "Lizenz:",
        licenseText(),
        "",
        "",
        "",
        "Morvane-Projekt",
        "Am Bildrand 7",
        "10115 Berlin",
        "E-Mail: kontakt@morvane.example",
        "",
        "ACHTUNG:",
        "Morvane wird ohne jede Gewährleistung geliefert, wie die Lizenz oben sagt."};
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return text;
}

class SetupRun : public ::testing::Test {
protected:
    void run()
    {
        char commandLine[] = "";
        EXPECT_EQ(Setup::WinMain(&Setup::Resources, nullptr, commandLine, SW_SHOWDEFAULT), 0);
    }
    void answer(int button, std::vector<std::pair<int, std::string>> typed = {})
    {
        script.dialogAnswers.push_back({button, std::move(typed)});
    }
    void answerBoth(const std::string& target)
    {
        answer(IDOK);
        answer(IDOK, {{1000, target}});
    }
    // The run ended with exactly this one message box, owned by the backdrop.
    void expectMessage(const std::string& text, const std::string& caption = kAborted, UINT icon = MB_ICONWARNING)
    {
        ASSERT_EQ(script.messageBoxes.size(), 1u);
        const ShownMessageBox& box = script.messageBoxes.front();
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.caption, caption);
        EXPECT_EQ(box.icon(), icon);
        EXPECT_EQ(box.buttons(), MB_OK);
        EXPECT_EQ(box.ownerTitle, "Morvane Setup");
    }
    std::vector<int> dialogIds() const
    {
        std::vector<int> ids;
        for (const ShownDialog& d : script.dialogs)
            ids.push_back(d.templateId);
        return ids;
    }
    // The copying dialog was shown modeless and hidden and destroyed at the end.
    void expectCopyingDialogClosed() const
    {
        ASSERT_EQ(script.dialogs.size(), 3u);
        const ShownDialog& copying = script.dialogs[2];
        EXPECT_EQ(copying.templateId, 103);
        EXPECT_FALSE(copying.modal);
        EXPECT_TRUE(copying.destroyed);
        EXPECT_TRUE(copying.hiddenWhenDestroyed);
    }
    void expectProgramFiles(const std::set<std::string>& names) const
    {
        EXPECT_EQ(namesIn(box.target()), names);
        for (const std::string& name : names)
            EXPECT_EQ(readText(box.target() / name), InstallSandbox::contentOf(name)) << name;
    }

    InstallSandbox box;
    ModalScript script;
};

TEST_F(SetupRun, InstallsEverythingAndReportsSuccess)
{
    box.writeDistribution();
    answer(IDOK);
    answer(IDOK);
    run();

    expectMessage("Morvane wurde erfolgreich installiert", "Installation beendet", MB_ICONINFORMATION);
    EXPECT_EQ(script.messageBoxes[0].cursor, LoadCursorA(nullptr, IDC_ARROW));

    ASSERT_EQ(dialogIds(), (std::vector<int>{101, 102, 103}));
    const ShownDialog& welcome = script.dialogs[0];
    EXPECT_TRUE(welcome.modal);
    EXPECT_EQ(welcome.caption, "Installation beginnen");
    EXPECT_EQ(welcome.ownerTitle, "Morvane Setup");
    EXPECT_EQ(welcome.texts(1003), std::vector<std::string>{welcomeText()});
    EXPECT_EQ(
        welcome.texts(-1).back(),
        "Bevor Sie mit der Installation beginnen, lesen Sie sich bitte den folgenden Abschnitt aufmerksam durch!");
    const ShownDialog& directory = script.dialogs[1];
    EXPECT_EQ(directory.caption, "Verzeichnis wählen");
    EXPECT_EQ(directory.texts(1000), std::vector<std::string>{box.target().string()});
    EXPECT_EQ(directory.texts(1001),
              std::vector<std::string>{
                  "Bitte wählen Sie ein Verzeichnis, in das die Programmkomponenten kopiert werden sollen."});
    EXPECT_EQ(script.dialogs[2].caption, "Dateien kopieren");
    EXPECT_EQ(
        script.dialogs[2].texts(1002),
        std::vector<std::string>{
            "Die Dateien werden jetzt in die entsprechenden Verzeichnisse kopiert. Bitte haben Sie etwas Geduld."});
    expectCopyingDialogClosed();

    expectProgramFiles({"Morvane.exe", "Morvane.hlp", "Test.jpg", "Remover.exe"});
    EXPECT_EQ(namesIn(box.systemDir()), (std::set<std::string>{kDistLibraries.begin(), kDistLibraries.end()}));
    for (const std::string& name : kDistLibraries)
        EXPECT_EQ(readText(box.systemDir() / name), InstallSandbox::contentOf(name));

    ASSERT_EQ(namesIn(box.startMenu()), (std::set<std::string>{kLinkEntries.begin(), kLinkEntries.end()}));
    const std::string target = box.target().string();
    auto editor = readDesktopEntry(box.startMenu() / "Morvane.desktop");
    EXPECT_EQ(editor["Type"], "Application");
    EXPECT_EQ(editor["Name"], "Morvane");
    EXPECT_FALSE(editor.contains("Comment"));  // the description only repeats the name
    EXPECT_EQ(unquoteExec(editor["Exec"]), target + "/Morvane.exe");
    EXPECT_EQ(editor["Path"], target);
    auto help = readDesktopEntry(box.startMenu() / "Morvane Hilfe.desktop");
    EXPECT_EQ(help["Type"], "Application");
    EXPECT_EQ(help["Name"], "Morvane Hilfe");
    EXPECT_EQ(help["Comment"], "MorvaneHilfe");
    // The editor's own help viewer on the file: no other program shows it.
    EXPECT_EQ(execArguments(help["Exec"]),
              (std::vector<std::string>{target + "/Morvane.exe", "--hilfe", target + "/Morvane.hlp"}));
    EXPECT_EQ(help["Path"], target);
    auto remover = readDesktopEntry(box.startMenu() / "Morvane Uninstaller.desktop");
    EXPECT_EQ(remover["Type"], "Application");
    EXPECT_FALSE(remover.contains("Comment"));
    EXPECT_EQ(unquoteExec(remover["Exec"]), target + "/Remover.exe");
    EXPECT_EQ(remover["Path"], target);
}

TEST_F(SetupRun, CancelInEitherDialogCreatesNothing)
{
    for (int cancelled : {101, 102}) {
        SCOPED_TRACE(cancelled);
        InstallSandbox sandbox;
        ModalScript run;
        sandbox.writeDistribution();
        const auto before = snapshot(sandbox.home());
        run.dialogAnswers.push_back({cancelled == 101 ? IDCANCEL : IDOK, {}});
        if (cancelled == 102)
            run.dialogAnswers.push_back({IDCANCEL, {{1000, (sandbox.home() / "Anderswo").string()}}});
        char commandLine[] = "";
        Setup::WinMain(&Setup::Resources, nullptr, commandLine, SW_SHOWDEFAULT);

        ASSERT_EQ(run.messageBoxes.size(), 1u);
        EXPECT_EQ(run.messageBoxes[0].text, "Morvane wurde nicht vollständig installiert");
        EXPECT_EQ(run.messageBoxes[0].caption, kAborted);
        EXPECT_EQ(run.messageBoxes[0].icon(), MB_ICONWARNING);
        EXPECT_EQ(run.dialogs.size(), cancelled == 101 ? 1u : 2u);
        EXPECT_EQ(snapshot(sandbox.home()), before);
        EXPECT_FALSE(fs::exists(sandbox.target()));
        EXPECT_FALSE(fs::exists(sandbox.home() / "Anderswo"));
        EXPECT_FALSE(fs::exists(sandbox.startMenu()));
    }
}

// An earlier installation, removed or not: every file it put there is
// replaced, the menu entries made again.
TEST_F(SetupRun, EarlierInstallationIsBroughtUpToThisOne)
{
    box.writeDistribution({}, "2");
    fs::create_directories(box.target());
    fs::create_directories(box.systemDir());
    for (const std::string& name : kDistProgramFiles)
        writeText(box.target() / name,
                  name.ends_with(".exe") ? earlierFile(name) : InstallSandbox::contentOf(name, "1"));
    for (const std::string& name : kDistLibraries)
        writeText(box.systemDir() / name, earlierFile(name));
    // The editor's resource spells its file name in capitals.
    writeText(box.target() / "Morvane.exe", earlierFile("MORVANE.EXE"));
    answer(IDOK);
    answer(IDOK);
    run();

    expectMessage("Morvane wurde erfolgreich installiert", "Installation beendet", MB_ICONINFORMATION);
    for (const std::string& name : kDistProgramFiles)
        EXPECT_EQ(readText(box.target() / name), InstallSandbox::contentOf(name, "2")) << name;
    for (const std::string& name : kDistLibraries)
        EXPECT_EQ(readText(box.systemDir() / name), InstallSandbox::contentOf(name, "2")) << name;
    EXPECT_EQ(namesIn(box.startMenu()), (std::set<std::string>{kLinkEntries.begin(), kLinkEntries.end()}));
}

// An installation made before the files carried version resources: its
// programs are told by the library they load and their own name, its
// libraries by their soname, and replaced like any earlier build's.
TEST_F(SetupRun, InstallationWithoutVersionResourcesIsReplacedToo)
{
    box.writeDistribution({}, "2");
    fs::create_directories(box.target());
    fs::create_directories(box.systemDir());
    const std::string elf =
        "\x7f"
        "ELF";
    writeText(box.target() / "Morvane.exe", elf + std::string("\0Msvcrt40.dll\0MORVANE.EXE\0", 26));
    writeText(box.target() / "Remover.exe", elf + std::string("\0Remover.exe\0x\0Msvcrt40.dll\0", 28));
    writeText(box.systemDir() / "Ctl3d32.dll", elf + std::string("\0Ctl3d32.dll\0", 13));
    // Not ELF, or without the names: not Morvane's.
    writeText(box.systemDir() / "Mfc40loc.dll", std::string("\0Mfc40loc.dll\0", 14));
    answer(IDOK);
    answer(IDOK);
    run();
    expectMessage(
        (box.systemDir() / "Mfc40loc.dll").string() +
        " gehört nicht zu Morvane. Verschieben oder löschen Sie die Datei, und starten Sie Setup noch einmal.");

    fs::remove(box.systemDir() / "Mfc40loc.dll");
    script.messageBoxes.clear();
    script.dialogs.clear();
    answer(IDOK);
    answer(IDOK);
    run();
    expectMessage("Morvane wurde erfolgreich installiert", "Installation beendet", MB_ICONINFORMATION);
    for (const std::string name : {"Morvane.exe", "Remover.exe"})
        EXPECT_EQ(readText(box.target() / name), InstallSandbox::contentOf(name, "2")) << name;
    EXPECT_EQ(readText(box.systemDir() / "Ctl3d32.dll"), InstallSandbox::contentOf("Ctl3d32.dll", "2"));
}

// Anything else in the way stops Setup before the first copy, named with
// what to do: a newer version (an older Setup never breaks a newer
// installation), a file that is not Morvane's or is another of its files,
// a sample picture the user changed.
TEST_F(SetupRun, WhatIsNoEarlierFileOfMorvaneStopsSetupBeforeTheFirstCopy)
{
    const std::string newer =
        " ist neuer als diese Installation. Installieren Sie eine neuere Version von Morvane, oder löschen Sie die "
        "Datei, wenn Sie wirklich diese ältere installieren wollen.";
    const std::string foreign =
        " gehört nicht zu Morvane. Verschieben oder löschen Sie die Datei, und starten Sie Setup noch einmal.";
    struct Case {
        std::string name;
        bool library;
        std::string content;
        std::string message;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"Remover.exe", false, elfWithVersionSection(versionStamp("Remover.exe", kThisBuild + 1)), newer},
        {"Morvane.exe", false, "ein Programm", foreign},
        {"Morvane.exe", false, earlierFile("Remover.exe"), foreign},
        {"Test.jpg", false, "mein eigenes Bild", foreign},
        {"Morvane.hlp", false, "", foreign},
        {"Ctl3d32.dll", true, elfWithVersionSection(versionStamp("Ctl3d32.dll", kThisBuild + 1)), newer},
        {"Mfc40loc.dll", true, "an older one", foreign},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.message);
        InstallSandbox sandbox;
        ModalScript script;
        sandbox.writeDistribution({}, "2");
        fs::create_directories(sandbox.target());
        // An earlier editor that would be replaced.
        writeText(sandbox.target() / "Morvane.exe", earlierFile("MORVANE.EXE"));
        const fs::path file = (c.library ? sandbox.systemDir() : sandbox.target()) / c.name;
        fs::create_directories(file.parent_path());
        writeText(file, c.content);
        const auto before = snapshot(sandbox.home());
        script.dialogAnswers = {{IDOK, {}}, {IDOK, {}}};
        char commandLine[] = "";
        Setup::WinMain(&Setup::Resources, nullptr, commandLine, SW_SHOWDEFAULT);

        ASSERT_EQ(script.messageBoxes.size(), 1u);
        EXPECT_EQ(script.messageBoxes[0].text, file.string() + c.message);
        EXPECT_EQ(script.messageBoxes[0].caption, kAborted);
        EXPECT_EQ(script.messageBoxes[0].icon(), MB_ICONWARNING);
        ASSERT_EQ(script.dialogs.size(), 3u);
        EXPECT_TRUE(script.dialogs[2].destroyed);
        EXPECT_EQ(snapshot(sandbox.home()), before);
    }
}

// What an earlier installation leaves in the target is no obstacle when it
// holds exactly what would be copied: it stays as it is, untouched.
TEST_F(SetupRun, FilesEqualToTheDistributionCountAsCopied)
{
    box.writeDistribution();
    fs::create_directories(box.target());
    for (const std::string name : {"Remover.exe", "Morvane.exe"})
        fs::copy_file(box.dist() / name, box.target() / name);
    struct stat before {};
    ASSERT_EQ(stat((box.target() / "Remover.exe").c_str(), &before), 0);
    answer(IDOK);
    answer(IDOK);
    run();

    expectMessage("Morvane wurde erfolgreich installiert", "Installation beendet", MB_ICONINFORMATION);
    expectProgramFiles({"Morvane.exe", "Morvane.hlp", "Test.jpg", "Remover.exe"});
    struct stat after {};
    ASSERT_EQ(stat((box.target() / "Remover.exe").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(namesIn(box.startMenu()), (std::set<std::string>{kLinkEntries.begin(), kLinkEntries.end()}));
}

// A help file of another content, even one of the same length, is not
// one Setup copied: it stays, and nothing is copied at all.
TEST_F(SetupRun, FileOfOtherContentInTheTargetStopsTheCopy)
{
    box.writeDistribution();
    fs::create_directories(box.target());
    std::string other = InstallSandbox::contentOf("Morvane.hlp");
    other.back() = '!';
    writeText(box.target() / "Morvane.hlp", other);
    answer(IDOK);
    answer(IDOK);
    run();

    expectMessage(
        (box.target() / "Morvane.hlp").string() +
        " gehört nicht zu Morvane. Verschieben oder löschen Sie die Datei, und starten Sie Setup noch einmal.");
    EXPECT_EQ(namesIn(box.target()), (std::set<std::string>{"Morvane.hlp"}));
    EXPECT_EQ(readText(box.target() / "Morvane.hlp"), other);
    EXPECT_FALSE(fs::exists(box.startMenu()));
}

// A Start-menu folder "Morvane" as an earlier installation leaves it (empty
// after links that could not be made, or with some of its own links after a
// removal that stopped) takes the new links; a folder holding anything else
// still stops the links, the files copied.
TEST_F(SetupRun, LeftOverStartMenuFolderTakesTheLinksAnyOtherStopsThem)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        bool installs;
    };
    for (const Case& c :
         {Case{"empty", {}, true},
          Case{"our own link", {{"Morvane Uninstaller.desktop", "[Desktop Entry]\nExec=/alt\n"}}, true},
          Case{"all our links",
               {{"Morvane.desktop", "alt"}, {"Morvane Hilfe.desktop", "alt"}, {"Morvane Uninstaller.desktop", "alt"}},
               true},
          Case{"an entry of someone else", {{"Anderes.desktop", "fremd"}}, false},
          Case{"ours and another file", {{"Morvane.desktop", "alt"}, {"notiz.txt", "fremd"}}, false}}) {
        SCOPED_TRACE(c.name);
        InstallSandbox sandbox;
        ModalScript run;
        sandbox.writeDistribution();
        fs::create_directories(sandbox.startMenu());
        for (const auto& [name, text] : c.files)
            writeText(sandbox.startMenu() / name, text);
        run.dialogAnswers = {{IDOK, {}}, {IDOK, {}}};
        char commandLine[] = "";
        Setup::WinMain(&Setup::Resources, nullptr, commandLine, SW_SHOWDEFAULT);

        ASSERT_EQ(run.messageBoxes.size(), 1u);
        EXPECT_EQ(namesIn(sandbox.target()).size(), 4u);
        EXPECT_EQ(namesIn(sandbox.systemDir()).size(), 4u);
        if (!c.installs) {
            EXPECT_EQ(run.messageBoxes[0].text, "Konnte Links nicht erstellen");
            for (const auto& [name, text] : c.files)
                EXPECT_EQ(readText(sandbox.startMenu() / name), text);
            EXPECT_EQ(namesIn(sandbox.startMenu()).size(), c.files.size());
            continue;
        }
        EXPECT_EQ(run.messageBoxes[0].text, "Morvane wurde erfolgreich installiert");
        EXPECT_EQ(namesIn(sandbox.startMenu()), (std::set<std::string>{kLinkEntries.begin(), kLinkEntries.end()}));
        EXPECT_EQ(unquoteExec(readDesktopEntry(sandbox.startMenu() / "Morvane Uninstaller.desktop")["Exec"]),
                  sandbox.target().string() + "/Remover.exe");
        EXPECT_TRUE(fs::exists(sandbox.menuFile()));
        EXPECT_TRUE(fs::exists(sandbox.directoryEntry()));
    }
}

TEST_F(SetupRun, MissingSamplePictureStopsAfterTheFirstTwoFiles)
{
    box.writeDistribution({"Test.jpg"});
    answer(IDOK);
    answer(IDOK);
    run();

    expectMessage("Fehler beim Kopieren der Programm-Dateien");
    expectCopyingDialogClosed();
    expectProgramFiles({"Morvane.exe", "Morvane.hlp"});
    EXPECT_TRUE(namesIn(box.systemDir()).empty());
    EXPECT_FALSE(fs::exists(box.startMenu()));
}

TEST_F(SetupRun, OneTrailingSeparatorIsRemoved)
{
    for (const std::string typed : {"/", "//"}) {
        SCOPED_TRACE(typed);
        InstallSandbox sandbox;
        ModalScript run;
        sandbox.writeDistribution();
        const std::string target = (sandbox.home() / "Ziel").string();
        run.dialogAnswers.push_back({IDOK, {}});
        run.dialogAnswers.push_back({IDOK, {{1000, target + typed}}});
        char commandLine[] = "";
        Setup::WinMain(&Setup::Resources, nullptr, commandLine, SW_SHOWDEFAULT);

        ASSERT_EQ(run.messageBoxes.size(), 1u);
        EXPECT_EQ(run.messageBoxes[0].text, "Morvane wurde erfolgreich installiert");
        EXPECT_EQ(namesIn(target).size(), 4u);
        const std::string kept = target + typed.substr(1);
        EXPECT_EQ(readDesktopEntry(sandbox.startMenu() / "Morvane.desktop")["Path"], kept);
        EXPECT_EQ(unquoteExec(readDesktopEntry(sandbox.startMenu() / "Morvane.desktop")["Exec"]),
                  kept + "/Morvane.exe");
    }
}

// A library of this very build is the one the programs need, whatever its
// bytes; only a build with uncommitted changes replaces it, as another
// build of the same number may differ.
TEST_F(SetupRun, SharedLibraryOfThisBuildIsLeftAsItIs)
{
    box.writeDistribution();
    fs::create_directories(box.systemDir());
    const std::string present = elfWithVersionSection(
        versionStamp("Msvcrt40.dll", kThisBuild, "present", MORVANE_VERSION));
    writeText(box.systemDir() / "Msvcrt40.dll", present);
    answer(IDOK);
    answer(IDOK);
    run();

    expectMessage("Morvane wurde erfolgreich installiert", "Installation beendet", MB_ICONINFORMATION);
    const bool modified = std::string_view(MORVANE_VERSION).ends_with("+dirty");
    EXPECT_EQ(readText(box.systemDir() / "Msvcrt40.dll"),
              modified ? InstallSandbox::contentOf("Msvcrt40.dll") : present);
    for (const std::string name : {"Mfc40.dll", "Ctl3d32.dll", "Mfc40loc.dll"})
        EXPECT_EQ(readText(box.systemDir() / name), InstallSandbox::contentOf(name));
}

TEST_F(SetupRun, SharedLibraryThatCannotBeCopiedStopsTheInstallation)
{
    box.writeDistribution({"Ctl3d32.dll"});
    answer(IDOK);
    answer(IDOK);
    run();

    expectMessage("Fehler beim Kopieren der shared Dlls");
    expectCopyingDialogClosed();
    EXPECT_EQ(namesIn(box.systemDir()), (std::set<std::string>{"Mfc40.dll", "Msvcrt40.dll"}));
    EXPECT_FALSE(fs::exists(box.startMenu()));
}

TEST_F(SetupRun, UnavailableDirectoryStopsBeforeAnyDialog)
{
    for (Win32Location location :
         {Win32Location::SystemDirectory, Win32Location::WindowsDirectory, Win32Location::UserRoot}) {
        SCOPED_TRACE(static_cast<int>(location));
        InstallSandbox sandbox;
        ModalScript run;
        sandbox.writeDistribution();
        Win32FailLocation(location);
        char commandLine[] = "";
        Setup::WinMain(&Setup::Resources, nullptr, commandLine, SW_SHOWDEFAULT);

        ASSERT_EQ(run.messageBoxes.size(), 1u);
        EXPECT_EQ(run.messageBoxes[0].text, "Bei der Installation ist ein Fehler aufgetreten");
        EXPECT_EQ(run.messageBoxes[0].caption, kAborted);
        EXPECT_EQ(run.messageBoxes[0].icon(), MB_ICONWARNING);
        EXPECT_TRUE(run.dialogs.empty());
        EXPECT_FALSE(fs::exists(sandbox.target()));
    }
}

TEST_F(SetupRun, UnreadableProgramsValueCopiesFilesButCreatesNoLink)
{
    for (Win32Location location : {Win32Location::Programs, Win32Location::ShellFoldersKey}) {
        SCOPED_TRACE(static_cast<int>(location));
        InstallSandbox sandbox;
        ModalScript run;
        sandbox.writeDistribution();
        Win32FailLocation(location);
        run.dialogAnswers = {{IDOK, {}}, {IDOK, {}}};
        char commandLine[] = "";
        Setup::WinMain(&Setup::Resources, nullptr, commandLine, SW_SHOWDEFAULT);

        ASSERT_EQ(run.messageBoxes.size(), 1u);
        EXPECT_EQ(run.messageBoxes[0].text, "Konnte Links nicht erstellen");
        EXPECT_EQ(namesIn(sandbox.target()).size(), 4u);
        EXPECT_EQ(namesIn(sandbox.systemDir()).size(), 4u);
        EXPECT_FALSE(fs::exists(sandbox.startMenu()));
    }
}

TEST_F(SetupRun, TargetTooLongForAProgramFileIsRefused)
{
    box.writeDistribution();
    // The folder fits the buffer; "/Morvane.exe" after it would not.
    const std::string target = pathOfLength(box.home(), 250);
    ASSERT_EQ(target.size(), 250u);
    fs::create_directories(fs::path(target).parent_path());
    answerBoth(target);
    run();

    expectMessage("Fehler beim Kopieren der Programm-Dateien");
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_TRUE(namesIn(target).empty());
    EXPECT_TRUE(namesIn(box.systemDir()).empty());
}

TEST_F(SetupRun, LinkPathTooLongIsRefused)
{
    box.writeDistribution();
    // "Programs/Morvane/Morvane Hilfe.LNK" fits, "…/Morvane Uninstaller.LNK" does not.
    const std::string programs = pathOfLength(box.home(), 230);
    Win32OverrideLocation(Win32Location::Programs, programs);
    answer(IDOK);
    answer(IDOK);
    run();

    expectMessage("Konnte Links nicht erstellen");
    EXPECT_EQ(namesIn(programs + "/Morvane"), (std::set<std::string>{"Morvane.desktop", "Morvane Hilfe.desktop"}));
}

TEST_F(SetupRun, ProgramsValueLongerThanTheBufferIsRefused)
{
    box.writeDistribution();
    const std::string programs = pathOfLength(box.home(), 300);
    Win32OverrideLocation(Win32Location::Programs, programs);
    answer(IDOK);
    answer(IDOK);
    run();

    expectMessage("Konnte Links nicht erstellen");
    EXPECT_TRUE(namesIn(programs).empty());
    for (std::size_t cut = box.home().string().size() + 2; cut < programs.size(); ++cut)
        EXPECT_FALSE(fs::exists(programs.substr(0, cut) + "/Morvane")) << cut;
}

}  // namespace

namespace {

// The default target is the folder in the user's home, wherever the
// configuration folder (the Windows directory) is set.
TEST_F(SetupRun, DefaultTargetIsInTheHomeWhereverTheConfigurationLies)
{
    TempDir elsewhere;
    setenv("XDG_CONFIG_HOME", (elsewhere.path() / "config").c_str(), 1);
    box.writeDistribution();
    answer(IDOK);
    answer(IDOK);
    run();

    expectMessage("Morvane wurde erfolgreich installiert", "Installation beendet", MB_ICONINFORMATION);
    ASSERT_EQ(script.dialogs.size(), 3u);
    EXPECT_EQ(script.dialogs[1].texts(1000), std::vector<std::string>{box.target().string()});
    expectProgramFiles({"Morvane.exe", "Morvane.hlp", "Test.jpg", "Remover.exe"});
    EXPECT_FALSE(fs::exists("/Morvane/Remover.exe"));
}

// A typed or pasted line break, carriage return or tab makes no folder or
// file of that name: each path is refused by the step that needs it.
TEST_F(SetupRun, PathsWithControlCharactersAreRefusedByTheStepThatNeedsThem)
{
    for (const std::string bad : {"\n", "\r", "\t"}) {
        SCOPED_TRACE(static_cast<int>(bad[0]));
        {
            InstallSandbox sandbox;
            ModalScript typed;
            sandbox.writeDistribution();
            typed.dialogAnswers = {{IDOK, {}}, {IDOK, {{1000, (sandbox.home() / ("Mor" + bad + "vane")).string()}}}};
            char commandLine[] = "";
            Setup::WinMain(&Setup::Resources, nullptr, commandLine, SW_SHOWDEFAULT);
            ASSERT_EQ(typed.messageBoxes.size(), 1u);
            EXPECT_EQ(typed.messageBoxes[0].text, "Fehler beim Kopieren der Programm-Dateien");
            EXPECT_TRUE(namesIn(sandbox.home()).empty());
        }
        {
            InstallSandbox sandbox;
            ModalScript links;
            sandbox.writeDistribution();
            const std::string programs = (sandbox.home() / ("Pro" + bad + "gramme")).string();
            Win32OverrideLocation(Win32Location::Programs, programs);
            links.dialogAnswers = {{IDOK, {}}, {IDOK, {}}};
            char commandLine[] = "";
            Setup::WinMain(&Setup::Resources, nullptr, commandLine, SW_SHOWDEFAULT);
            ASSERT_EQ(links.messageBoxes.size(), 1u);
            EXPECT_EQ(links.messageBoxes[0].text, "Konnte Links nicht erstellen");
            EXPECT_EQ(namesIn(sandbox.target()).size(), 4u);
            EXPECT_EQ(namesIn(sandbox.home()), (std::set<std::string>{".local", "Morvane"}));
            EXPECT_FALSE(fs::exists(sandbox.home() / ".config"));  // no menu for it either
        }
    }
}

// Launchers misread a "%" in the programs' path in the menu entries: such a
// target folder is refused as a tab is, whether it is new or there already,
// and nothing is put into it.
TEST_F(SetupRun, PercentInTheTargetFolderIsRefusedByTheCopyStep)
{
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        InstallSandbox sandbox;
        ModalScript typed;
        sandbox.writeDistribution();
        const fs::path target = sandbox.home() / "100%Morvane";
        if (existing)
            fs::create_directories(target);
        typed.dialogAnswers = {{IDOK, {}}, {IDOK, {{1000, target.string()}}}};
        char commandLine[] = "";
        Setup::WinMain(&Setup::Resources, nullptr, commandLine, SW_SHOWDEFAULT);

        ASSERT_EQ(typed.messageBoxes.size(), 1u);
        EXPECT_EQ(typed.messageBoxes[0].text, "Fehler beim Kopieren der Programm-Dateien");
        EXPECT_EQ(typed.dialogs.size(), 3u);
        EXPECT_EQ(namesIn(sandbox.home()), existing ? std::set<std::string>{"100%Morvane"} : std::set<std::string>{});
        EXPECT_TRUE(namesIn(target).empty());
    }
}

}  // namespace
