#include "afxhelp.h"
#include "afxservices.h"
#include "afxtext.h"
#include "afxwidgets.h"
#include "wintexts.h"
#include "winwindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The services of the windowed framework: the platform's message box,
// captioned with the application title, the help viewer, and the
// application's file dialog, recent-file list and document windows.
class CGuiServices : public AfxServices {
public:
    int ShowMessageBox(const MessageBoxRequest& request) override
    {
        return MessageBoxA(nullptr, request.text.c_str(), request.caption.c_str(), request.style);
    }

    void ShowHelp(const std::string& helpFile, UINT topic) override { AfxHelpViewer(helpFile, topic); }

    bool PromptSaveName(CDocument& doc, std::string& path) override
    {
        return AfxGetApp() && AfxGetApp()->PromptSaveFileName(doc, path);
    }

    std::optional<BOOL> SaveAsOtherType(CDocument& doc, const std::string& path) override
    {
        if (!AfxGetApp())
            return std::nullopt;
        for (const auto& t : AfxGetApp()->GetDocTemplates())
            if (t->MatchesExtension(path))
                return t.get() == doc.GetDocTemplate() ? std::nullopt : t->SaveAsOwnType(doc, path);
        return std::nullopt;
    }

    void CloseDocument(CDocument& doc) override
    {
        if (auto* main = AfxGetMDIFrame())
            for (CMDIChildWnd* frame : main->GetChildFrames())
                if (frame->GetActiveDocument() == &doc)
                    frame->DestroyWindow();
        doc.DeleteContents();
        if (CDocTemplate* t = doc.GetDocTemplate())
            t->RemoveDocument(&doc);
        delete &doc;
    }

    void AddToRecentFiles(const std::string& path) override
    {
        if (AfxGetApp())
            AfxGetApp()->AddToRecentFileList(path);
    }

    void TitleChanged(CDocument& doc) override
    {
        auto* main = AfxGetMDIFrame();
        if (!main)
            return;
        for (CMDIChildWnd* frame : main->GetChildFrames())
            if (frame->GetActiveDocument() == &doc) {
                frame->OnUpdateFrameTitle();
                break;
            }
    }
};

}  // namespace

void AfxShowHelp(const std::string& helpFile, UINT topic)
{
    AfxGetServices().ShowHelp(helpFile, topic);
}

// ---------------------------------------------------------------------------
// Start-up

void AfxInitQt(int& argc, char** argv)
{
    if (!qApp)
        new QApplication(argc, argv);
    // Qt's own dialogs speak German too.
    Win32Text::InstallGermanTranslations();
    // Below any override already in place (a test's script), which stays.
    static CGuiServices services;
    AfxInstallServices(&services);
}

int AfxWinMain(int argc, char** argv)
{
    AfxInitQt(argc, argv);
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    app->m_pszExeName = exe.completeBaseName().toStdString();
    for (int i = 1; i < argc; ++i)
        app->m_arguments.emplace_back(argv[i]);
    if (app->m_pszAppName.empty())
        app->m_pszAppName = AfxLoadString(AFX_IDS_APP_TITLE);
    AfxSetAppTitle(app->m_pszAppName);
    app->m_pszHelpFilePath = AfxHelpFilePathFor(exe.absoluteFilePath().toStdString());
    if (!app->InitInstance()) {
        app->ExitInstance();
        return 0;
    }
    return app->Run();
}
