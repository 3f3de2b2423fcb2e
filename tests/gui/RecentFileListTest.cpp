// The recent-file list: kept in the profile, and in the "Datei" menu.
#include "GuiFixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace {

using RecentFileListTest = GuiFixture;

// The profile's file itself: it is written as a new file that replaces the
// old one, so another file number means it was written again.
ino_t profileFile(const std::string& path)
{
    AfxWaitForProfileWrites();
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::vector<std::string> namesOf(const std::vector<std::string>& paths)
{
    std::vector<std::string> names;
    for (const std::string& path : paths)
        names.push_back(std::filesystem::path(path).filename().string());
    return names;
}

TEST_F(RecentFileListTest, ProfileIsWrittenOnlyWhenTheListChangesAndANewStartReadsIt)
{
    const std::string profile = app->GetProfilePath();
    const std::string a = writeTga("a.tga", 2, 2), b = writeTga("b.tga", 2, 2);
    CDocument* doc = app->OpenDocumentFile(a.c_str());
    ASSERT_TRUE(doc);
    const ino_t first = profileFile(profile);
    ASSERT_NE(first, 0u) << "no profile after the first open";

    // The file at the top opened again, and the end of the program, leave
    // the list as the profile holds it.
    doc->OnCloseDocument();
    ASSERT_TRUE(app->OpenDocumentFile(a.c_str()));
    EXPECT_EQ(profileFile(profile), first);
    app->ExitInstance();
    EXPECT_EQ(profileFile(profile), first);

    // A new start reads the list just changed (reading waits for the
    // write under way).
    ASSERT_TRUE(app->OpenDocumentFile(b.c_str()));
    CMorvaneApp again;
    again.LoadStdProfileSettings(4);
    EXPECT_EQ(namesOf(again.GetRecentFiles()), (std::vector<std::string>{"b.tga", "a.tga"}));
    EXPECT_NE(profileFile(profile), first);
}

TEST_F(RecentFileListTest, MenuShowsTheListWhereItsPlaceholderStands)
{
    // What the "Datei" menu lists, separators as "-".
    const auto fileMenu = [this] {
        std::vector<std::string> items;
        for (QAction* a : menu("&Datei")->actions())
            items.push_back(a->isSeparator() ? "-" : a->text().toStdString() + (a->isEnabled() ? "" : " (grau)"));
        return items;
    };
    const auto closeAll = [this] {
        for (CDocument* doc : app->GetOpenDocuments())
            doc->OnCloseDocument();
        QCoreApplication::processEvents();
        frame()->OnUpdateFrameMenu();
    };
    const auto replaced = [](std::vector<std::string> items, const std::vector<std::string>& old,
                             const std::vector<std::string>& now) {
        const auto at = std::search(items.begin(), items.end(), old.begin(), old.end());
        EXPECT_NE(at, items.end()) << old.front();
        if (at != items.end())
            items.insert(items.erase(at, at + static_cast<std::ptrdiff_t>(old.size())), now.begin(), now.end());
        return items;
    };
    const std::vector<std::string> empty = fileMenu();
    const std::string a = writeTga("a.tga", 2, 2), b = writeTga("b.tga", 2, 2);
    const std::string itemA = AfxAbbreviatePath(a), itemB = AfxAbbreviatePath(b);

    ASSERT_TRUE(app->OpenDocumentFile(a.c_str()));
    QMenuBar* bar = frame()->GetMenuBar();
    const std::vector<std::string> withA = fileMenu();
    ASSERT_TRUE(app->OpenDocumentFile(b.c_str()));
    EXPECT_EQ(frame()->GetMenuBar(), bar) << "the whole menu bar was built again for one name";
    EXPECT_EQ(fileMenu(), replaced(withA, {"&1 " + itemA}, {"&1 " + itemB, "&2 " + itemA}));

    // A name that no longer opens leaves the list and the menu; the last one
    // gives its place back to the greyed placeholder.
    closeAll();
    const std::vector<std::string> withBoth = fileMenu();
    std::filesystem::remove(b);
    frame()->SendCommand(ID_FILE_MRU_FILE1);
    EXPECT_EQ(namesOf(app->GetRecentFiles()), (std::vector<std::string>{"a.tga"}));
    EXPECT_EQ(fileMenu(), replaced(withBoth, {"&1 " + itemB, "&2 " + itemA}, {"&1 " + itemA}));
    std::filesystem::remove(a);
    frame()->SendCommand(ID_FILE_MRU_FILE1);
    EXPECT_TRUE(app->GetRecentFiles().empty());
    EXPECT_EQ(fileMenu(), empty);
    EXPECT_EQ(boxes.shown.size(), 2u) << "each failed open is told";
}

}  // namespace
