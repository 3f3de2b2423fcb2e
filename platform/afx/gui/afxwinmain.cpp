#include "afxhelp.h"
#include "afxtext.h"
#include "afxwidgets.h"
#include "wintexts.h"
#include "winwindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The real message box is the platform's, captioned with the application
// title.
int showMessageBox(const MessageBoxRequest& request)
{
    return MessageBoxA(nullptr, request.text.c_str(), request.caption.c_str(), request.style);
}

HelpHandler& helpHandler()
{
    static HelpHandler handler;
    return handler;
}

} // namespace

HelpHandler AfxSetHelpHandler(HelpHandler handler)
{
    HelpHandler previous = std::move(helpHandler());
    helpHandler() = std::move(handler);
    return previous;
}

void AfxShowHelp(const std::string& helpFile, UINT topic)
{
    if (helpHandler())
        helpHandler()(helpFile, topic);
    else
        AfxHelpViewer(helpFile, topic);
}

// ---------------------------------------------------------------------------
// Start-up

void AfxInitQt(int& argc, char** argv)
{
    if (!qApp)
        new QApplication(argc, argv);
    // Qt's own dialogs speak German too.
    Win32Text::InstallGermanTranslations();
    // A handler already in place (a test's script) stays.
    if (MessageBoxHandler previous = AfxSetMessageBoxHandler(showMessageBox))
        AfxSetMessageBoxHandler(std::move(previous));

    AfxDocumentHooks& hooks = AfxGetDocumentHooks();
    hooks.promptSaveName = [](CDocument& doc, std::string& path) {
        return AfxGetApp() && AfxGetApp()->PromptSaveFileName(doc, path);
    };
    hooks.addToRecentFiles = [](const std::string& path) {
        if (AfxGetApp())
            AfxGetApp()->AddToRecentFileList(path);
    };
    hooks.titleChanged = [](CDocument& doc) {
        auto* main = AfxGetMDIFrame();
        if (!main)
            return;
        for (CMDIChildWnd* frame : main->GetChildFrames())
            if (frame->GetActiveDocument() == &doc) {
                frame->OnUpdateFrameTitle();
                break;
            }
    };
    hooks.saveAsOtherType = [](CDocument& doc, const std::string& path) -> std::optional<BOOL> {
        if (!AfxGetApp())
            return std::nullopt;
        for (const auto& t : AfxGetApp()->GetDocTemplates())
            if (t->MatchesExtension(path))
                return t.get() == doc.GetDocTemplate() ? std::nullopt : t->SaveAsOwnType(doc, path);
        return std::nullopt;
    };
    hooks.closeDocument = [](CDocument& doc) {
        if (auto* main = AfxGetMDIFrame())
            for (CMDIChildWnd* frame : main->GetChildFrames())
                if (frame->GetActiveDocument() == &doc)
                    frame->DestroyWindow();
        doc.DeleteContents();
        if (CDocTemplate* t = doc.GetDocTemplate())
            t->RemoveDocument(&doc);
        delete &doc;
    };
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
