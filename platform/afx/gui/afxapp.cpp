#include "afxhelp.h"
#include "afxtext.h"
#include "afxwidgets.h"
#include "winwindows.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

CWinApp*& theApp()
{
    static CWinApp* app = nullptr;
    return app;
}

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string canonical(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
    return error ? path : p.string();
}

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

CWinApp* AfxGetApp()
{
    return theApp();
}

CWnd* AfxGetMainWnd()
{
    return theApp() ? theApp()->m_pMainWnd : nullptr;
}

HelpHandler AfxSetHelpHandler(HelpHandler handler)
{
    HelpHandler previous = std::move(helpHandler());
    helpHandler() = std::move(handler);
    return previous;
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

void AfxShowHelp(const std::string& helpFile, UINT topic)
{
    if (helpHandler())
        helpHandler()(helpFile, topic);
    else
        AfxHelpViewer(helpFile, topic);
}

// ---------------------------------------------------------------------------
// CDocTemplate

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass),
      m_strDocStrings(AfxLoadString(nIDResource))
{
}

CDocTemplate::~CDocTemplate()
{
    for (CDocument* doc : std::vector<CDocument*>(m_docList))
        delete doc;
}

BOOL CDocTemplate::GetDocString(std::string& rString, DocStringIndex index) const
{
    rString = AfxExtractSubString(m_strDocStrings, index);
    return !rString.empty();
}

bool CDocTemplate::MatchesExtension(const std::string& path) const
{
    std::string ext;
    GetDocString(ext, filterExt);
    if (ext.empty() || path.size() < ext.size())
        return false;
    return upper(path.substr(path.size() - ext.size())) == upper(ext);
}

CMDIChildWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc)
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!main)
        return nullptr;
    auto* frame = dynamic_cast<CMDIChildWnd*>(m_pFrameClass->CreateObject());
    auto* view = dynamic_cast<CView*>(m_pViewClass->CreateObject());
    if (!frame || !view || !frame->Create(main, view, m_nIDResource, pDoc)) {
        delete view;
        delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CMDIChildWnd* pFrame, CDocument*, BOOL bMakeVisible)
{
    if (CView* view = pFrame->GetActiveView())
        view->OnInitialUpdate();
    pFrame->OnUpdateFrameTitle();
    if (bMakeVisible) {
        pFrame->GetSubWindow()->show();
        pFrame->MDIActivate();
    }
    // A new window is as large as its picture, within most of the frame:
    // sized once the frame has its own size, which it may not have yet when
    // the file comes from the command line.
    QMdiSubWindow* sub = pFrame->GetSubWindow();
    auto* scroll = dynamic_cast<CScrollView*>(pFrame->GetActiveView());
    if (sub && scroll && pFrame->GetMDIFrame()) {
        QMdiArea* mdi = pFrame->GetMDIFrame()->GetMdiArea();
        const QSize total(scroll->GetTotalSize().cx, scroll->GetTotalSize().cy);
        QTimer::singleShot(0, sub, [sub, mdi, total]() {
            const QMargins m = sub->contentsMargins();
            const QSize wanted = total + QSize(m.left() + m.right(), m.top() + m.bottom());
            sub->resize(wanted.boundedTo(mdi->viewport()->size() * 9 / 10).expandedTo(QSize(160, 120)));
        });
    }
}

CDocument* CDocTemplate::OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible)
{
    auto* doc = dynamic_cast<CDocument*>(m_pDocClass->CreateObject());
    if (!doc)
        return nullptr;
    doc->m_pDocTemplate = this;
    m_docList.push_back(doc);
    CMDIChildWnd* frame = CreateNewFrame(doc);
    if (!frame) {
        RemoveDocument(doc);
        delete doc;
        return nullptr;
    }
    const bool opened = lpszPathName ? doc->OnOpenDocument(lpszPathName) : doc->OnNewDocument();
    if (!opened) {
        // The document has reported why; frame, view and document go.
        frame->DestroyWindow();
        RemoveDocument(doc);
        delete doc;
        return nullptr;
    }
    if (lpszPathName)
        doc->SetPathName(canonical(lpszPathName).c_str());
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    std::erase(m_docList, pDoc);
}

// ---------------------------------------------------------------------------
// CCommandLineInfo

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL)
{
    const std::string param = pszParam;
    if (bFlag) {
        const std::string flag = upper(param);
        if (flag == "P")
            m_nShellCommand = FilePrint;
        else if (flag == "PT") {
            m_nShellCommand = FilePrintTo;
            m_nPrintToArgs = 0;
        }
        return;
    }
    if (m_nShellCommand == FilePrintTo && !m_strFileName.empty()) {
        // /pt FILE PRINTER DRIVER PORT
        switch (m_nPrintToArgs++) {
        case 0: m_strPrinterName = param; break;
        case 1: m_strDriverName = param; break;
        case 2: m_strPortName = param; break;
        }
        return;
    }
    if (m_strFileName.empty()) {
        m_strFileName = param;
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
    }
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
    if (theApp() == this)
        theApp() = m_pPreviousApp;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    SaveRecentFiles();
    return 0;
}

BOOL CWinApp::OnIdle(LONG)
{
    if (auto* main = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd))
        main->OnIdleUpdateCmdUI();
    return FALSE;
}

int CWinApp::Run()
{
    // Idle work runs whenever the event loop is about to wait.
    bool pending = true;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, qApp, [&pending]() { pending = true; });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp, [this, &pending]() {
        if (pending) {
            pending = false;
            OnIdle(0);
        }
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

std::string CWinApp::GetProfilePath() const
{
    // The program's private profile file: the user's configuration folder,
    // or MORVANE_PROFILE for tests.
    if (const char* override = std::getenv("MORVANE_PROFILE"); override && *override)
        return override;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (folder + "/" + AfxQt(m_pszExeName.empty() ? m_pszAppName : m_pszExeName) + ".ini").toStdString();
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    m_nMaxMRU = std::min<UINT>(nMaxMRU, 16);
    LoadRecentFiles();
}

void CWinApp::LoadRecentFiles()
{
    m_recentFiles.clear();
    QSettings settings(AfxQt(GetProfilePath()), QSettings::IniFormat);
    const int n = settings.beginReadArray("Recent File List");
    for (int i = 0; i < n && m_recentFiles.size() < m_nMaxMRU; ++i) {
        settings.setArrayIndex(i);
        const std::string file = settings.value("File").toString().toStdString();
        if (!file.empty())
            m_recentFiles.push_back(file);
    }
    settings.endArray();
}

void CWinApp::SaveRecentFiles() const
{
    if (m_nMaxMRU == 0)
        return;
    QSettings settings(AfxQt(GetProfilePath()), QSettings::IniFormat);
    settings.remove("Recent File List");
    settings.beginWriteArray("Recent File List", static_cast<int>(m_recentFiles.size()));
    for (std::size_t i = 0; i < m_recentFiles.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        settings.setValue("File", AfxQt(m_recentFiles[i]));
    }
    settings.endArray();
    settings.sync();
}

void CWinApp::AddToRecentFileList(const std::string& path)
{
    if (m_nMaxMRU == 0)
        return;
    std::erase(m_recentFiles, path);
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > m_nMaxMRU)
        m_recentFiles.resize(m_nMaxMRU);
    SaveRecentFiles();
    if (auto* main = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd)) {
        main->m_nMenuShown = 0;  // rebuilt with the new list
        main->OnUpdateFrameMenu();
    }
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
    const std::string path = canonical(lpszFileName);
    // An open file only brings its window to the front.
    for (CDocument* doc : GetOpenDocuments()) {
        if (doc->GetPathName() == path) {
            if (auto* main = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd))
                for (CMDIChildWnd* frame : main->GetChildFrames())
                    if (frame->GetActiveDocument() == doc) {
                        frame->MDIActivate();
                        break;
                    }
            return doc;
        }
    }
    CDocTemplate* chosen = m_templates.front().get();
    for (const auto& t : m_templates)
        if (t->MatchesExtension(path)) {
            chosen = t.get();
            break;
        }
    return chosen->OpenDocumentFile(path.c_str());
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

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    for (std::size_t i = 0; i < m_arguments.size(); ++i) {
        const std::string& arg = m_arguments[i];
        // Switches are "/p" and "-p" style words; an absolute path is a file.
        const bool word = arg.size() > 1 && std::all_of(arg.begin() + 1, arg.end(), [](unsigned char c) { return std::isalpha(c); });
        const bool flag = word && (arg[0] == '-' || (arg[0] == '/' && !std::filesystem::exists(arg)));
        rCmdInfo.ParseParam(flag ? arg.c_str() + 1 : arg.c_str(), flag, i + 1 == m_arguments.size());
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return TRUE;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName.c_str()) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo: {
        CDocument* doc = OpenDocumentFile(rCmdInfo.m_strFileName.c_str());
        if (!doc)
            return FALSE;
        if (rCmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo && !rCmdInfo.m_strPrinterName.empty())
            GetPrinter().setPrinterName(AfxQt(rCmdInfo.m_strPrinterName));
        if (auto* main = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd))
            main->OnCmdMsg(ID_FILE_PRINT_DIRECT, CN_COMMAND, nullptr);
        // Printing from the command line ends the program.
        return FALSE;
    }
    default:
        return TRUE;
    }
}

void CWinApp::OnFileNew()
{
    if (m_templates.empty())
        return;
    m_templates.front()->OpenDocumentFile(nullptr);
}

namespace {

std::vector<std::string> templateFilters(const std::vector<std::unique_ptr<CDocTemplate>>& templates)
{
    std::vector<std::string> filters;
    for (const auto& t : templates) {
        std::string name;
        if (t->GetDocString(name, CDocTemplate::filterName))
            filters.push_back(name);
    }
    return filters;
}

QString qtFilters(const std::vector<std::string>& filters, bool withAll)
{
    QStringList list;
    for (const std::string& f : filters) {
        // Qt matches "*.tga" with case on this platform: add the other case.
        QString filter = AfxQt(f);
        const int open = filter.indexOf('(');
        const int close = filter.lastIndexOf(')');
        if (open > 0 && close > open) {
            const QString pattern = filter.mid(open + 1, close - open - 1);
            filter = filter.left(open) + "(" + pattern + " " + pattern.toUpper() + ")";
        }
        list << filter;
    }
    if (withAll)
        list << "Alle Dateien (*)";
    return list.join(";;");
}

} // namespace

bool CWinApp::PromptOpenFileName(std::string& path)
{
    const std::vector<std::string> filters = templateFilters(m_templates);
    ModalRequest request{ModalRequest::openFile, "Öffnen", filters, {}, 0};
    if (const auto answer = AfxAskModalScript(request)) {
        path = answer->path;
        return answer->accepted && !path.empty();
    }
    const QString chosen = QFileDialog::getOpenFileName(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr, "Öffnen",
                                                        QString(), qtFilters(filters, true));
    path = chosen.toStdString();
    return !path.empty();
}

bool CWinApp::PromptSaveFileName(CDocument& doc, std::string& path)
{
    std::string filter, ext;
    if (CDocTemplate* t = doc.GetDocTemplate()) {
        t->GetDocString(filter, CDocTemplate::filterName);
        t->GetDocString(ext, CDocTemplate::filterExt);
    }
    ModalRequest request{ModalRequest::saveFile, "Speichern unter", {filter}, path, 0};
    std::string chosen;
    if (const auto answer = AfxAskModalScript(request)) {
        if (!answer->accepted)
            return false;
        chosen = answer->path;
    } else {
        chosen = QFileDialog::getSaveFileName(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr, "Speichern unter",
                                              AfxQt(path), qtFilters({filter}, false))
                     .toStdString();
    }
    if (chosen.empty())
        return false;
    // A name without the document's extension gets it.
    if (!ext.empty() && std::filesystem::path(chosen).extension().empty())
        chosen += ext;
    path = chosen;
    return true;
}

void CWinApp::OnFileOpen()
{
    std::string path;
    if (PromptOpenFileName(path))
        OpenDocumentFile(path.c_str());
}

QPrinter& CWinApp::GetPrinter()
{
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_pPrinter;
}

void CWinApp::OnFilePrintSetup()
{
    ModalRequest request{ModalRequest::printSetup, "Druckereinrichtung", {}, {}, 0};
    if (const auto answer = AfxAskModalScript(request))
        return;
    QPrintDialog dialog(&GetPrinter(), m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr);
    dialog.setWindowTitle("Druckereinrichtung");
    dialog.exec();
}

void CWinApp::OnAppExit()
{
    if (auto* main = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd))
        if (main->GetMainWindow())
            main->GetMainWindow()->close();
}

void CWinApp::OnOpenRecentFile(UINT nID)
{
    const std::size_t index = nID - ID_FILE_MRU_FILE1;
    if (index >= m_recentFiles.size())
        return;
    const std::string path = m_recentFiles[index];
    if (!OpenDocumentFile(path.c_str())) {
        // A file that no longer opens leaves the list.
        std::erase(m_recentFiles, path);
        SaveRecentFiles();
        if (auto* main = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd)) {
            main->m_nMenuShown = 0;
            main->OnUpdateFrameMenu();
        }
    }
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(pCmdUI->m_nID - ID_FILE_MRU_FILE1 < m_recentFiles.size());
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

// ---------------------------------------------------------------------------
// Start-up

void AfxInitQt(int& argc, char** argv)
{
    if (!qApp)
        new QApplication(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Qt's own dialogs speak German too.
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::German), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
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
        auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
        if (!main)
            return;
        for (CMDIChildWnd* frame : main->GetChildFrames())
            if (frame->GetActiveDocument() == &doc) {
                frame->OnUpdateFrameTitle();
                break;
            }
    };
    hooks.closeDocument = [](CDocument& doc) {
        if (auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd()))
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
    app->m_pszHelpFilePath = (exe.absolutePath() + "/" + exe.completeBaseName() + ".hlp").toStdString();
    if (!app->InitInstance()) {
        app->ExitInstance();
        return 0;
    }
    return app->Run();
}
