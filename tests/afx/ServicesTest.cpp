#include "TempDir.h"
#include "afxdoc.h"
#include "afxservices.h"
#include "afxtesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Services that note which of them was asked, as the GUI's would answer.
struct NotingServices : AfxServices {
    int ShowMessageBox(const MessageBoxRequest&) override
    {
        asked.push_back("box");
        return IDNO;
    }
    bool PromptSaveName(CDocument&, std::string& path) override
    {
        asked.push_back("name");
        path = chosen;
        return !chosen.empty();
    }
    void AddToRecentFiles(const std::string& path) override { asked.push_back("recent " + path); }
    void TitleChanged(CDocument& doc) override { asked.push_back("title " + doc.GetTitle()); }

    std::vector<std::string> asked;
    std::string chosen;
};

// Installed services for the length of a test.
struct Installed {
    explicit Installed(AfxServices& services) { AfxInstallServices(&services); }
    ~Installed() { AfxInstallServices(nullptr); }
};

class EmptyDocument : public CDocument {
public:
    void DeleteContents() override { ++deleted; }
    int deleted = 0;
};

TEST(ServicesTest, WithoutAGuiBoxesTakeTheirFirstButtonAndDocumentsAskNothing)
{
    EXPECT_EQ(AfxMessageBox("Text", MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(AfxMessageBox("Text", MB_RETRYCANCEL), IDRETRY);
    EXPECT_FALSE(AfxAskModalScript(ModalRequest{ModalRequest::openFile, "Öffnen", {}, {}, 0}));

    EmptyDocument doc;
    EXPECT_FALSE(doc.DoSave(nullptr)) << "no name can be asked for";
    doc.OnCloseDocument();
    EXPECT_EQ(doc.deleted, 1) << "without windows only the contents go";
}

TEST(ServicesTest, AnOverrideReplacesItsOwnServiceAndHandsOnTheOthers)
{
    NotingServices gui;
    Installed installed(gui);
    EmptyDocument doc;
    {
        ScriptedMessageBoxes boxes;
        boxes.answers.push_back(IDCANCEL);
        EXPECT_EQ(AfxMessageBox("Frage", MB_YESNOCANCEL), IDCANCEL);
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Frage"});
        doc.SetPathName("/bilder/a.tga");
        EXPECT_EQ(gui.asked, (std::vector<std::string>{"title a.tga", "recent /bilder/a.tga"}))
            << "what the script does not replace reaches the installed services";
    }
    EXPECT_EQ(AfxMessageBox("Frage", MB_YESNOCANCEL), IDNO) << "the script's end restores the installed box";
    EXPECT_EQ(gui.asked.back(), "box");
}

TEST(ServicesTest, OverridesStackAndEachEndRestoresWhatWasBelowIt)
{
    auto* outer = new ScriptedMessageBoxes;
    auto* inner = new ScriptedMessageBoxes;
    AfxMessageBox("innen");
    EXPECT_EQ(inner->texts().size(), 1u);
    EXPECT_TRUE(outer->texts().empty()) << "the newest override answers";

    delete outer;  // ends before the newer one
    AfxMessageBox("noch innen");
    EXPECT_EQ(inner->texts().size(), 2u);
    delete inner;

    NotingServices gui;
    Installed installed(gui);
    AfxMessageBox("unten");
    EXPECT_EQ(gui.asked, std::vector<std::string>{"box"}) << "no override is left behind";
}

TEST(ServicesTest, ServicesInstalledUnderAnOverrideLeaveItInForce)
{
    // As in the window tests: the script starts first, then the GUI.
    TempDir dir;
    ScriptedMessageBoxes boxes;
    NotingServices gui;
    gui.chosen = dir.file("gewählt.tga");
    Installed installed(gui);
    AfxMessageBox("Text");
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Text"});
    EXPECT_TRUE(gui.asked.empty());

    EmptyDocument doc;
    EXPECT_TRUE(doc.DoSave(nullptr));
    EXPECT_EQ(doc.GetPathName(), gui.chosen) << "the name came from the GUI under the script";
    EXPECT_EQ(gui.asked.front(), "name");
    EXPECT_EQ(boxes.texts().size(), 1u) << "and the save reported nothing";
}

}  // namespace
