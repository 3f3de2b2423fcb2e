// The editor started in-process on Qt's offscreen platform, with message
// boxes, the framework's file and print dialogs and the dialogs of the
// program's templates (through the platform's ModalScript) answered by the
// test.
#pragma once

#include "BackgroundOpen.h"
#include "MainFrm.h"
#include "MorvaneApp.h"
#include "MorvaneDoc.h"
#include "MorvaneView.h"
#include "PictureFiles.h"
#include "afxtesting.h"
#include "winlocations.h"
#include "winscript.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

// Answers the framework's file and print dialogs in order; records what was
// asked.
class ScriptedModals : public AfxServicesOverride {
public:
    std::optional<ModalAnswer> AskModal(const ModalRequest& request) override
    {
        asked.push_back(request);
        if (answers.empty())
            return ModalAnswer{false, {}, IDCANCEL, {}};
        ModalAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<ModalAnswer> answers;
    std::vector<ModalRequest> asked;
};

// Records the help topics asked for instead of showing them.
class RecordedHelp : public AfxServicesOverride {
public:
    void ShowHelp(const std::string&, UINT topic) override { topics.push_back(topic); }

    std::vector<UINT> topics;
};

// A view drawn onto an 850 × 1100 page the way printing draws it, with the
// mapping mode the view chose for the page.
struct PrintedPage {
    QImage page;
    int mapMode;
};

inline PrintedPage PrintToPage(CView* view)
{
    PrintedPage printed{QImage(850, 1100, QImage::Format_RGB32), 0};
    printed.page.fill(Qt::white);
    QPainter painter(&printed.page);
    CDC dc;
    dc.AttachPainter(&painter, &printed.page, true);
    CPrintInfo info;
    view->OnPrepareDC(&dc, &info);
    printed.mapMode = dc.GetMapMode();
    view->OnDraw(&dc);
    painter.end();
    return printed;
}

struct GuiFixture : ::testing::Test {
    TempDir dir;
    ScriptedMessageBoxes boxes;
    ScriptedModals modals;
    ModalScript script;  // dialogs from templates: a dialog without an answer is refused
    std::unique_ptr<CMorvaneApp> app;

    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "morvane";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The profile file with the recent-file list lies in the Windows directory.
        Win32OverrideLocation(Win32Location::WindowsDirectory, dir.path().string());
        AfxInitQt(argc, argv);
        // Every picture opens whole before OpenDocumentFile returns, unless
        // a test asks otherwise.
        BackgroundOpen::SetWait(std::chrono::hours(1));
        app = std::make_unique<CMorvaneApp>();
        AfxSetAppTitle("Morvane");
        ASSERT_TRUE(app->InitInstance());
        // Shortcuts reach only the active window. Under a window manager on
        // a loaded machine a request may come to nothing or be answered
        // late: asked again each second, for up to 20 seconds.
        QMainWindow* main = frame()->GetMainWindow();
        for (int i = 0; i < 20; ++i) {
            main->activateWindow();
            QApplication::setActiveWindow(main);
            if (QTest::qWaitFor([main] { return main->windowHandle() && main->windowHandle()->isActive(); }, 1000))
                break;
        }
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }

    void TearDown() override
    {
        BackgroundOpen::CancelAll();
        if (auto* main = frame()) {
            for (CDocument* doc : app->GetOpenDocuments())
                doc->SetModifiedFlag(FALSE);
            main->CloseMainWindow();
            delete main;
        }
        app.reset();
        Win32ResetLocations();
    }

    CMainFrame* frame() const { return dynamic_cast<CMainFrame*>(app ? app->m_pMainWnd : nullptr); }

    std::string writeTga(const std::string& name, int width, int height)
    {
        writeFile(dir.file(name), tgaHeader(2, width, height).raw(patternRows(width, height)));
        return dir.file(name);
    }

    // The TARGA picture above saved as a JPEG.
    std::string writeJpeg(const std::string& name, int width, int height)
    {
        CMorvaneDoc tga;
        EXPECT_TRUE(tga.OnOpenDocument(writeTga(name + ".tga", width, height).c_str()));
        CMorvaneDocJpg jpeg;
        jpeg.TakePictureFrom(tga);
        EXPECT_TRUE(jpeg.SaveJpeg(dir.file(name).c_str(), {90, FALSE}));
        return dir.file(name);
    }

    CMorvaneView* activeView() const { return dynamic_cast<CMorvaneView*>(frame()->GetActiveView()); }

    // Top-level menu titles of the menu bar.
    std::vector<std::string> menuTitles() const
    {
        std::vector<std::string> titles;
        for (QAction* a : frame()->GetMenuBar()->actions())
            titles.push_back(a->text().toStdString());
        return titles;
    }

    QMenu* menu(const std::string& title) const
    {
        for (QAction* a : frame()->GetMenuBar()->actions())
            if (a->text().toStdString() == title)
                return a->menu();
        return nullptr;
    }

    // The enabled state a menu item shows when its menu opens.
    bool menuItemEnabled(const std::string& title, UINT id) const
    {
        QMenu* m = menu(title);
        frame()->UpdateMenuState(m);
        for (QAction* a : m->actions())
            if (a->data().isValid() && a->data().toUInt() == id)
                return a->isEnabled();
        ADD_FAILURE() << "no item " << id;
        return false;
    }

    bool buttonEnabled(UINT id) const
    {
        frame()->OnIdleUpdateCmdUI();
        return frame()->GetToolBarControl().GetButton(id)->isEnabled();
    }
};
