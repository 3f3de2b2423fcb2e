#include "afxtext.h"
#include "afxwidgets.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMainWindow>
#include <QPrinter>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <utility>

namespace {

CWinApp*& theApp()
{
    static CWinApp* app = nullptr;
    return app;
}

}  // namespace

std::string AfxUpperCase(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string AfxCanonicalPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
    return error ? path : p.string();
}

CWinApp* AfxGetApp()
{
    return theApp();
}

CWnd* AfxGetMainWnd()
{
    return theApp() ? theApp()->m_pMainWnd : nullptr;
}

CMDIFrameWnd* AfxGetMDIFrame()
{
    return dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
}

bool AfxCallReporting(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (CException* e) {
        if (!e->IsKindOf(RUNTIME_CLASS(CUserException)))
            e->ReportError(MB_ICONEXCLAMATION);
        e->Delete();
    } catch (CException& e) {
        e.ReportError(MB_ICONEXCLAMATION);
    } catch (const std::bad_alloc&) {
        AfxMessageBox(AfxText::OutOfMemory, MB_ICONEXCLAMATION);
    }
    return false;
}

// ---------------------------------------------------------------------------
// CWinApp

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND(ID_HELP_INDEX, OnHelp)
    ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
    ON_UPDATE_COMMAND_UI_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* lpszAppName) : m_pPreviousApp(theApp())
{
    theApp() = this;
    if (lpszAppName)
        m_pszAppName = lpszAppName;
}

CWinApp::~CWinApp()
{
    // The recent-file list on its way to the profile.
    AfxWaitForProfileWrites();
    if (theApp() == this)
        theApp() = m_pPreviousApp;
    // The GUI's services work on the application; without one, the
    // display-free ones take over again.
    if (!theApp())
        AfxInstallServices(nullptr);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    SaveRecentFiles();
    AfxWaitForProfileWrites();
    return 0;
}

BOOL CWinApp::OnIdle(LONG)
{
    if (auto* main = AfxGetMDIFrame())
        main->OnIdleUpdateCmdUI();
    return FALSE;
}

int CWinApp::Run()
{
    // Idle work runs once each time the event loop is about to wait after
    // it woke. The hooks live as long as this loop (their context object):
    // once Run returns, no idle call reaches the application.
    QObject loop;
    auto pending = std::make_shared<bool>(true);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &loop, [pending] { *pending = true; });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, [this, pending] {
        if (std::exchange(*pending, false))
            OnIdle(0);
    });
    QApplication::setQuitOnLastWindowClosed(true);
    QApplication::exec();
    return ExitInstance();
}

BOOL CWinApp::Enable3dControls()
{
    // Qt's controls are drawn in relief already.
    return TRUE;
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    m_templates.emplace_back(pTemplate);
}

std::vector<CDocument*> CWinApp::GetOpenDocuments() const
{
    std::vector<CDocument*> docs;
    for (const auto& t : m_templates)
        docs.insert(docs.end(), t->GetDocuments().begin(), t->GetDocuments().end());
    return docs;
}

CDocument* CWinApp::OpenDocumentFile(const char* lpszFileName)
{
    if (!lpszFileName || !*lpszFileName || m_templates.empty())
        return nullptr;
    const std::string path = AfxCanonicalPath(lpszFileName);
    // An open file only brings its window to the front.
    for (CDocument* doc : GetOpenDocuments()) {
        if (doc->GetPathName() == path) {
            if (auto* main = AfxGetMDIFrame())
                for (CMDIChildWnd* frame : main->GetChildFrames())
                    if (frame->GetActiveDocument() == doc) {
                        frame->MDIActivate();
                        break;
                    }
            return doc;
        }
    }
    return GetTemplateFor(path)->OpenDocumentFile(path.c_str());
}

CDocTemplate* CWinApp::GetTemplateFor(const std::string& path) const
{
    for (const auto& t : m_templates)
        if (t->MatchesExtension(path))
            return t.get();
    return m_templates.empty() ? nullptr : m_templates.front().get();
}

BOOL CWinApp::SaveAllModified()
{
    for (CDocument* doc : GetOpenDocuments())
        if (!doc->SaveModified())
            return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments()
{
    for (CDocument* doc : GetOpenDocuments())
        doc->OnCloseDocument();
}

void CWinApp::OnFileNew()
{
    if (m_templates.empty())
        return;
    m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnAppExit()
{
    if (auto* main = AfxGetMDIFrame())
        if (main->GetMainWindow())
            main->GetMainWindow()->close();
}

void CWinApp::OnHelp()
{
    WinHelp(0);
}

void CWinApp::WinHelp(DWORD dwData, UINT)
{
    AfxShowHelp(m_pszHelpFilePath, dwData);
}

void CWinApp::BeginWaitCursor()
{
    if (m_nWaitCursor++ == 0 && qApp)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CWinApp::EndWaitCursor()
{
    if (m_nWaitCursor > 0 && --m_nWaitCursor == 0 && qApp)
        QApplication::restoreOverrideCursor();
}
