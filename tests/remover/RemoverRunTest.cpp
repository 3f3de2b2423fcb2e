// Whole removals inside a temporary folder, answered by a script, and the
// round trip through Setup and back.
#include "InstallSandbox.h"

#include "Remover.h"
#include "Setup.h"
#include "winlink.h"

#include <functional>

namespace {

const std::set<std::string> kInstalled = {"Morvane.exe", "Morvane.hlp", "Test.jpg", "Morvane.gid", "Remover.exe"};
const std::set<std::string> kAllLinks = {kLinkEntries.begin(), kLinkEntries.end()};
constexpr const char* kClosing = "Desinstallation abgeschlossen. Einige Dateien konnten nicht entfernt werden.";

void runRemover()
{
    char commandLine[] = "";
    EXPECT_EQ(Remover::WinMain(&Remover::Resources, nullptr, commandLine, SW_SHOWDEFAULT), 0);
}

// An installation as Setup leaves it, with the help index written, and
// Remover started there: its own file is the target's Remover.exe.
class RemoverRun : public ::testing::Test {
protected:
    RemoverRun()
    {
        fs::create_directories(box.target());
        for (const std::string& name : kInstalled)
            writeText(box.target() / name, name == "Morvane.gid" ? name : InstallSandbox::contentOf(name));
        Win32OverrideLocation(Win32Location::ProgramFile, (box.target() / "Remover.exe").string());
        fs::create_directories(box.startMenu());
        for (const std::string& name : kLinkEntries)
            writeText(box.startMenu() / name, name);
        Win32UpdateMenuFolder(box.startMenu().string());  // the folder's menu, as the links left it
        fs::create_directories(box.systemDir());
        for (const std::string& name : kDistLibraries)
            writeText(box.systemDir() / name, name);
        box.enter(box.target());
    }

    void expectQuestionThenClosing() const
    {
        ASSERT_EQ(script.messageBoxes.size(), 2u);
        const ShownMessageBox& question = script.messageBoxes[0];
        EXPECT_EQ(question.text, "Wollen Sie wirklich Morvane desinstallieren?");
        EXPECT_EQ(question.caption, "Desinstallation");
        EXPECT_EQ(question.style, MB_OKCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(question.ownerTitle, "Morvane Desinstallation");
        const ShownMessageBox& closing = script.messageBoxes[1];
        EXPECT_EQ(closing.text, kClosing);
        EXPECT_EQ(closing.caption, "Desinstallation");
        EXPECT_EQ(closing.style, MB_OK | MB_ICONINFORMATION);
        EXPECT_EQ(closing.ownerTitle, "Morvane Desinstallation");
        EXPECT_EQ(closing.cursor, LoadCursorA(nullptr, IDC_ARROW));

        ASSERT_EQ(script.dialogs.size(), 1u);
        const ShownDialog& removing = script.dialogs[0];
        EXPECT_EQ(removing.templateId, 102);
        EXPECT_EQ(removing.caption, "Dialog");
        EXPECT_FALSE(removing.modal);
        EXPECT_EQ(removing.texts(-1).front(), "Die Dateien werden nun entfernt. Bitte haben Sie etwas Geduld.");
        EXPECT_TRUE(removing.destroyed);
        EXPECT_TRUE(removing.hiddenWhenDestroyed);
    }
    void expectLibrariesUntouched() const
    {
        EXPECT_EQ(namesIn(box.systemDir()), (std::set<std::string>{kDistLibraries.begin(), kDistLibraries.end()}));
        for (const std::string& name : kDistLibraries)
            EXPECT_EQ(readText(box.systemDir() / name), name);
    }

    InstallSandbox box;
    ModalScript script;
};

TEST_F(RemoverRun, DeletesProgramFilesLinksAndTheirFolder)
{
    runRemover();
    expectQuestionThenClosing();
    EXPECT_EQ(namesIn(box.target()), (std::set<std::string>{"Remover.exe"}));
    EXPECT_FALSE(fs::exists(box.startMenu()));
    EXPECT_TRUE(fs::is_directory(box.programsDir()));
    EXPECT_FALSE(fs::exists(box.menuFile()));
    EXPECT_FALSE(fs::exists(box.directoryEntry()));
    expectLibrariesUntouched();
}

TEST_F(RemoverRun, CancelAtTheQuestionDeletesNothingAndShowsNothingMore)
{
    script.messageBoxAnswers.push_back(IDCANCEL);
    const auto before = snapshot(box.home());
    runRemover();
    ASSERT_EQ(script.messageBoxes.size(), 1u);
    EXPECT_EQ(script.messageBoxes[0].text, "Wollen Sie wirklich Morvane desinstallieren?");
    EXPECT_TRUE(script.dialogs.empty());
    EXPECT_EQ(snapshot(box.home()), before);
}

TEST_F(RemoverRun, UnavailableDirectoryGivesTwoWarningsAndDeletesNothing)
{
    for (Win32Location location : {Win32Location::SystemDirectory, Win32Location::WindowsDirectory}) {
        SCOPED_TRACE(static_cast<int>(location));
        ModalScript run;
        Win32ResetLocations();
        Win32FailLocation(location);
        const auto before = snapshot(box.home());
        runRemover();
        ASSERT_EQ(run.messageBoxes.size(), 2u);
        EXPECT_EQ(run.messageBoxes[0].text, "Bei der Desinstallation ist ein Fehler aufgetreten");
        EXPECT_EQ(run.messageBoxes[0].caption, "Desinstallation abgebrochen");
        EXPECT_EQ(run.messageBoxes[0].style, MB_OK | MB_ICONWARNING);
        EXPECT_EQ(run.messageBoxes[1].text, "An error occured during deinstallation (path too long)!");
        EXPECT_EQ(run.messageBoxes[1].caption, "Deinstallation aborted");
        EXPECT_EQ(run.messageBoxes[1].style, MB_OK | MB_ICONWARNING);
        EXPECT_TRUE(run.dialogs.empty());
        EXPECT_EQ(snapshot(box.home()), before);
    }
}

// What stays after one thing is missing or in the way.
struct FailureCase {
    const char* name;
    std::function<void(const InstallSandbox&)> arrange;
    std::set<std::string> programFilesLeft;
    std::set<std::string> linksLeft;  // empty: the folder is gone too
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class RemoverFailure : public RemoverRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RemoverFailure, LeavesWhatItCouldNotDeleteAndTheRestOfItsTable)
{
    GetParam().arrange(box);
    runRemover();
    expectQuestionThenClosing();
    EXPECT_EQ(namesIn(box.target()), GetParam().programFilesLeft);
    if (GetParam().linksLeft.empty()) {
        EXPECT_FALSE(fs::exists(box.startMenu()));
        EXPECT_FALSE(fs::exists(box.menuFile()));
    } else {
        EXPECT_EQ(namesIn(box.startMenu()), GetParam().linksLeft);
        // The menu names what the folder still holds, nothing deleted.
        const std::string menu = readText(box.menuFile());
        for (const std::string& entry : kLinkEntries) {
            const bool left = GetParam().linksLeft.contains(entry);
            EXPECT_EQ(menu.find("<Filename>Morvane-" + entry + "</Filename>") != std::string::npos, left) << entry;
        }
    }
    expectLibrariesUntouched();
}

// A directory of a file's name cannot be deleted as a file: a locked file.
void lock(const fs::path& path)
{
    fs::remove(path);
    fs::create_directories(path / "inside");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoverFailure,
    ::testing::Values(FailureCase{"HelpIndexNeverWritten",
                                  [](const InstallSandbox& b) { fs::remove(b.target() / "Morvane.gid"); },
                                  {"Remover.exe"},
                                  {}},
                      FailureCase{"EditorMissing",
                                  [](const InstallSandbox& b) { fs::remove(b.target() / "Morvane.exe"); },
                                  {"Morvane.hlp", "Test.jpg", "Morvane.gid", "Remover.exe"},
                                  {}},
                      FailureCase{"HelpLocked",
                                  [](const InstallSandbox& b) { lock(b.target() / "Morvane.hlp"); },
                                  {"Morvane.hlp", "Test.jpg", "Morvane.gid", "Remover.exe"},
                                  {}},
                      // Only what Setup put there goes: a file that is not it stays
                      // as one that cannot be deleted.
                      FailureCase{"EditorNotMorvanes",
                                  [](const InstallSandbox& b) { writeText(b.target() / "Morvane.exe", "fremd"); },
                                  {"Morvane.exe", "Morvane.hlp", "Test.jpg", "Morvane.gid", "Remover.exe"},
                                  {}},
                      FailureCase{"SamplePictureChangedByTheUser",
                                  [](const InstallSandbox& b) { writeText(b.target() / "Test.jpg", "mein Bild"); },
                                  {"Test.jpg", "Morvane.gid", "Remover.exe"},
                                  {}},
                      FailureCase{"ProgramsUnreadable",
                                  [](const InstallSandbox&) { Win32FailLocation(Win32Location::Programs); },
                                  {"Remover.exe"},
                                  kAllLinks},
                      FailureCase{"ShellFoldersKeyMissing",
                                  [](const InstallSandbox&) { Win32FailLocation(Win32Location::ShellFoldersKey); },
                                  {"Remover.exe"},
                                  kAllLinks},
                      FailureCase{"HelpLinkAlreadyDeleted",
                                  [](const InstallSandbox& b) { fs::remove(b.startMenu() / "Morvane Hilfe.desktop"); },
                                  {"Remover.exe"},
                                  {"Morvane Uninstaller.desktop"}},
                      FailureCase{"EditorLinkLocked",
                                  [](const InstallSandbox& b) { lock(b.startMenu() / "Morvane.desktop"); },
                                  {"Remover.exe"},
                                  {"Morvane.desktop", "Morvane Hilfe.desktop", "Morvane Uninstaller.desktop"}},
                      FailureCase{"FolderHoldsMore",
                                  [](const InstallSandbox& b) { writeText(b.startMenu() / "eigene.txt", "x"); },
                                  {"Remover.exe"},
                                  {"eigene.txt"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Started from a terminal in another folder, even one holding Morvane's
// files, it removes its own installation and leaves that folder alone.
TEST_F(RemoverRun, RemovesTheInstallationItLiesInWhereverItIsStarted)
{
    const fs::path elsewhere = box.home() / "anderswo";
    fs::create_directories(elsewhere);
    for (const std::string name : {"Morvane.exe", "Morvane.hlp", "Test.jpg"})
        fs::copy_file(box.target() / name, elsewhere / name);
    writeText(elsewhere / "Notiz.txt", "fremd");
    const auto before = snapshot(elsewhere);
    box.enter(elsewhere);
    runRemover();
    expectQuestionThenClosing();
    EXPECT_EQ(snapshot(elsewhere), before);
    EXPECT_EQ(namesIn(box.target()), (std::set<std::string>{"Remover.exe"}));
    EXPECT_FALSE(fs::exists(box.startMenu()));
}

// The menu's entries start another installation (the last one made): they
// are that one's, and stay with it.
TEST_F(RemoverRun, LeavesTheEntriesOfAnotherInstallation)
{
    const fs::path other = box.home() / "Anderes";
    fs::create_directories(other);
    ShellLink entry;
    ASSERT_EQ(entry.SetPath((other / "Morvane.exe").c_str()), S_OK);
    ASSERT_EQ(entry.SetWorkingDirectory(other.c_str()), S_OK);
    ASSERT_EQ(entry.Save((box.startMenu() / "Morvane.LNK").c_str()), S_OK);
    const auto links = snapshot(box.startMenu());
    runRemover();
    expectQuestionThenClosing();
    EXPECT_EQ(namesIn(box.target()), (std::set<std::string>{"Remover.exe"}));
    EXPECT_EQ(snapshot(box.startMenu()), links);
}

// The distribution folder holds Remover beside Setup: started there it is
// no installation's, says so and deletes nothing, menu entries included.
TEST_F(RemoverRun, StartedBesideSetupSaysSoAndDeletesNothing)
{
    box.writeDistribution();
    writeText(box.dist() / "Setup.exe", InstallSandbox::contentOf("Setup.exe"));
    Win32OverrideLocation(Win32Location::ProgramFile, (box.dist() / "Remover.exe").string());
    const auto before = snapshot(box.home());
    const auto dist = snapshot(box.dist());
    box.enter(box.dist());
    runRemover();
    ASSERT_EQ(script.messageBoxes.size(), 1u);
    EXPECT_EQ(script.messageBoxes[0].text,
              "Remover wurde im Verzeichnis der Verteilung gestartet, neben Setup.exe, und entfernt hier nichts. "
              "Starten Sie \"Morvane Uninstaller\" im Anwendungsmenü oder Remover.exe im Verzeichnis, in das "
              "Morvane installiert wurde.");
    EXPECT_EQ(script.messageBoxes[0].caption, "Desinstallation abgebrochen");
    EXPECT_EQ(script.messageBoxes[0].style, MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(script.dialogs.empty());
    EXPECT_EQ(snapshot(box.home()), before);
    EXPECT_EQ(snapshot(box.dist()), dist);
}

TEST_F(RemoverRun, LinkPathTooLongCountsAsALinkThatCannotBeDeleted)
{
    // "…/Morvane Hilfe.LNK" fits the buffer, "…/Morvane Uninstaller.LNK" does not.
    const std::string programs = pathOfLength(box.home(), 230);
    fs::create_directories(programs + "/Morvane");
    for (const std::string& name : kLinkEntries)
        writeText(programs + "/Morvane/" + name, name);
    Win32OverrideLocation(Win32Location::Programs, programs);
    runRemover();
    expectQuestionThenClosing();
    EXPECT_EQ(namesIn(programs + "/Morvane"), (std::set<std::string>{"Morvane Uninstaller.desktop"}));
}

TEST_F(RemoverRun, ProgramsPathWithAControlCharacterCountsAsLinksThatCannotBeDeleted)
{
    const std::string programs = (box.home() / "Pro\ngramme").string();
    fs::create_directories(programs + "/Morvane");
    for (const std::string& name : kLinkEntries)
        writeText(programs + "/Morvane/" + name, name);
    Win32OverrideLocation(Win32Location::Programs, programs);
    runRemover();
    expectQuestionThenClosing();
    EXPECT_EQ(namesIn(box.target()), (std::set<std::string>{"Remover.exe"}));
    EXPECT_EQ(namesIn(programs + "/Morvane"), kAllLinks);
}

std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char chunk[4096];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
            output.append(chunk, n);
        if (pclose(pipe) != 0)
            output += "<failed>";
    }
    return output;
}

// The applications menu of the sandbox's user, as a freedesktop menu parser
// reads it (tests/support/list-menu.py).
std::string applicationsMenu(const InstallSandbox& box)
{
    return commandOutput("env HOME='" + box.home().string() +
                         "' XDG_DATA_DIRS=/nonexistent XDG_CONFIG_DIRS=/nonexistent /usr/bin/python3 '" +
                         MORVANE_LIST_MENU + "'");
}

// Setup installs, then Remover removes, both answered by the script.
class RoundTrip : public ::testing::Test {
protected:
    void install()
    {
        box.writeDistribution();
        script.dialogAnswers = {{IDOK, {}}, {IDOK, {}}};
        char commandLine[] = "";
        Setup::WinMain(&Setup::Resources, nullptr, commandLine, SW_SHOWDEFAULT);
        ASSERT_EQ(script.messageBoxes.size(), 1u);
        ASSERT_EQ(script.messageBoxes[0].text, "Morvane wurde erfolgreich installiert");
    }
    void remove(const fs::path& folder)
    {
        box.enter(folder);
        Win32OverrideLocation(Win32Location::ProgramFile, (folder / "Remover.exe").string());
        char commandLine[] = "";
        Remover::WinMain(&Remover::Resources, nullptr, commandLine, SW_SHOWDEFAULT);
        ASSERT_EQ(script.messageBoxes.size(), 3u);
        EXPECT_EQ(script.messageBoxes[2].text, kClosing);
    }

    InstallSandbox box;
    ModalScript script;
};

TEST_F(RoundTrip, SetupThenRemoverLeavesTheRemoverItsFolderAndTheLibraries)
{
    ASSERT_NO_FATAL_FAILURE(install());
    // As the uninstaller link starts it: in its working directory.
    ASSERT_NO_FATAL_FAILURE(remove(readDesktopEntry(box.startMenu() / "Morvane Uninstaller.desktop").at("Path")));

    EXPECT_EQ(namesIn(box.target()), (std::set<std::string>{"Remover.exe"}));
    EXPECT_EQ(readText(box.target() / "Remover.exe"), InstallSandbox::contentOf("Remover.exe"));
    EXPECT_EQ(namesIn(box.systemDir()), (std::set<std::string>{kDistLibraries.begin(), kDistLibraries.end()}));
    EXPECT_FALSE(fs::exists(box.startMenu()));
    EXPECT_TRUE(namesIn(box.programsDir()).empty());
    EXPECT_FALSE(fs::exists(box.menuFile()));
    EXPECT_FALSE(fs::exists(box.directoryEntry()));
}

// Remover keeps itself; installing again from the same distribution puts
// everything back, links and menu folder included.
TEST_F(RoundTrip, InstallingAgainAfterRemoverPutsEverythingBack)
{
    ASSERT_NO_FATAL_FAILURE(install());
    const auto installed = snapshot(box.home());
    ASSERT_NO_FATAL_FAILURE(remove(box.target()));
    box.enter(box.dist());
    script.messageBoxes.clear();
    script.dialogs.clear();
    ASSERT_NO_FATAL_FAILURE(install());

    EXPECT_EQ(snapshot(box.home()), installed);
    EXPECT_EQ(applicationsMenu(box).substr(0, 23), "folder\tMorvane\tMorvane\n");
}

TEST_F(RoundTrip, TheLinksAreAFolderOfTheApplicationsMenuUntilRemoved)
{
    ASSERT_NO_FATAL_FAILURE(install());
    for (const fs::path& entry : {box.startMenu() / "Morvane.desktop", box.startMenu() / "Morvane Hilfe.desktop",
                                  box.startMenu() / "Morvane Uninstaller.desktop", box.directoryEntry()})
        EXPECT_EQ(commandOutput("desktop-file-validate '" + entry.string() + "'"), "") << entry;

    const std::string target = box.target().string();
    EXPECT_EQ(applicationsMenu(box),
              "folder\tMorvane\tMorvane\n"
              "Morvane\tMorvane\t\"" +
                  target + "/Morvane.exe\"\t" + target +
                  "\n"
                  "Morvane\tMorvane Hilfe\t\"" +
                  target + "/Morvane.exe\" \"--hilfe\" \"" + target + "/Morvane.hlp\"\t" + target +
                  "\n"
                  "Morvane\tMorvane Uninstaller\t\"" +
                  target + "/Remover.exe\"\t" + target + "\n");

    ASSERT_NO_FATAL_FAILURE(remove(box.target()));
    EXPECT_EQ(applicationsMenu(box), "");
    EXPECT_FALSE(fs::exists(box.menuFile()));
    EXPECT_FALSE(fs::exists(box.directoryEntry()));
}

}  // namespace
