#include "MorvaneApp.h"

#include "AboutDlg.h"
#include "BackgroundOpen.h"
#include "DocumentTypes.h"
#include "EditorText.h"
#include "JpegSettingsDlg.h"
#include "MainFrm.h"
#include "MorvaneDoc.h"
#include "MorvaneView.h"
#include "Resource.h"
#include "StepRecordFile.h"
#include "ToolGestures.h"
#include "afxmsgbox.h"

#include <algorithm>
#include <filesystem>

namespace {

// Where the profile remembers "Glatt verzerren".
constexpr const char* kSettingsSection = "Settings";
constexpr const char* kSmoothEntry = "SmoothWarp";
// The memory the history may keep of each picture's steps, in megabytes;
// without it a quarter of the machine's memory.
constexpr const char* kHistoryEntry = "HistoryMegabytes";

}  // namespace

BEGIN_MESSAGE_MAP(CMorvaneApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
    ON_COMMAND(ID_EDIT_SMOOTH, OnEditSmooth)
    ON_UPDATE_COMMAND_UI(ID_EDIT_SMOOTH, OnUpdateEditSmooth)
END_MESSAGE_MAP()

CMorvaneApp::CMorvaneApp()
{
    RegisterMorvaneResources();
}

CMorvaneApp::~CMorvaneApp() = default;

BOOL CMorvaneApp::InitInstance()
{
    RegisterMorvaneImages();
    Enable3dControls();
    LoadStdProfileSettings(4);
    ToolGestures::SetSmooth(GetProfileInt(kSettingsSection, kSmoothEntry, 0) != 0);
    if (const UINT megabytes = GetProfileInt(kSettingsSection, kHistoryEntry, 0); megabytes > 0)
        StepStates::SetBudget(static_cast<std::uint64_t>(megabytes) << 20);

    for (const DocumentType& type : DocumentTypes())
        AddDocTemplate(new CMorvaneDocTemplate(type.resourceId, type.documentClass, RUNTIME_CLASS(CChildFrame),
                                               RUNTIME_CLASS(CMorvaneView)));
    SetRowsReadHook(m_rowsReadHook);

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    // The command line's picture is read while the main window is made.
    const auto command = cmdInfo.m_nShellCommand;
    if ((command == CCommandLineInfo::FileOpen || command == CCommandLineInfo::FilePrint ||
         command == CCommandLineInfo::FilePrintTo) &&
        !cmdInfo.m_strFileName.empty()) {
        const std::string path = AfxCanonicalPath(cmdInfo.m_strFileName);
        auto* opener = dynamic_cast<CMorvaneDocTemplate*>(GetTemplateFor(path));
        if (opener && BackgroundOpen::WorthReadingAhead(path))
            opener->ReadAhead(path);
    }

    auto* pMainFrame = new CMainFrame;
    if (!pMainFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        delete pMainFrame;
        return FALSE;
    }
    m_pMainWnd = pMainFrame;
    m_pMainWnd->DragAcceptFiles(TRUE);

    const bool processed = command == CCommandLineInfo::FileNew || ProcessShellCommand(cmdInfo);
    // A read ahead that no open took over (the open did not get that far).
    BackgroundOpen::DropReadAhead();
    if (!processed)
        return FALSE;
    for (CDocument* open : GetOpenDocuments()) {
        auto* doc = dynamic_cast<CMorvaneDoc*>(open);
        if (doc && doc->IsLoading()) {
            const std::uint64_t load = doc->GetPictureLoad()->Id();
            m_startupLoads.push_back(load);
            doc->SetLoadEndListener([this, load](CMorvaneDoc::LoadEnd how) {
                StartupOpenEnded(load, how != CMorvaneDoc::LoadEnd::failed);
            });
        } else {
            m_bStartupOpened = true;
        }
    }
    if (!m_strRecordPath.empty()) {
        CMorvaneDoc* doc = nullptr;
        for (CDocument* open : GetOpenDocuments()) {
            std::error_code error;
            if (std::filesystem::equivalent(cmdInfo.m_strFileName, open->GetPathName(), error))
                doc = dynamic_cast<CMorvaneDoc*>(open);
        }
        if (!doc || !StartRecording(*doc))
            return FALSE;
    }

    pMainFrame->ShowWindow(m_nCmdShow);
    pMainFrame->UpdateWindow();
    return TRUE;
}

int CMorvaneApp::ExitInstance()
{
    BackgroundOpen::CancelAll();
    return CWinApp::ExitInstance();
}

void CMorvaneApp::SetRowsReadHook(PictureLoad::RowsReadHook hook)
{
    m_rowsReadHook = std::move(hook);
    for (const auto& docTemplate : GetDocTemplates())
        if (auto* opener = dynamic_cast<CMorvaneDocTemplate*>(docTemplate.get()))
            opener->SetRowsReadHook(m_rowsReadHook);
}

void CMorvaneApp::StartupOpenEnded(std::uint64_t load, bool keepsTheProgram)
{
    const auto it = std::find(m_startupLoads.begin(), m_startupLoads.end(), load);
    if (it == m_startupLoads.end())
        return;
    m_startupLoads.erase(it);
    m_bStartupOpened = m_bStartupOpened || keepsTheProgram;
    if (m_startupLoads.empty() && !m_bStartupOpened && GetOpenDocuments().empty())
        OnAppExit();
}

std::vector<std::string> CMorvaneApp::GetOpenFilters() const
{
    std::vector<std::string> filters = CWinApp::GetOpenFilters();
    filters.insert(filters.begin(), AllPicturesFilter());
    return filters;
}

CDocTemplate* CMorvaneApp::GetTemplateFor(const std::string& path) const
{
    // A PNG named .jpg opens as the PNG it is; what has no signature goes by
    // its name, as before.
    const UINT resource = DocumentTypeOfFile(path).resourceId;
    for (const auto& t : GetDocTemplates())
        if (t->GetResourceId() == resource)
            return t.get();
    return CWinApp::GetTemplateFor(path);
}

void CMorvaneApp::OnEditSmooth()
{
    // The next step of every window samples so; the pictures stay as they are.
    ToolGestures::SetSmooth(!ToolGestures::Smooth());
    WriteProfileInt(kSettingsSection, kSmoothEntry, ToolGestures::Smooth() ? 1 : 0);
}

void CMorvaneApp::OnUpdateEditSmooth(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(ToolGestures::Smooth() ? 1 : 0);
}

void CMorvaneApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}

bool CMorvaneApp::StartRecording(CMorvaneDoc& doc)
{
    const std::string path = m_strRecordPath;
    auto file = std::make_unique<StepRecordFile>();
    // Emptying the picture's own file would lose it.
    std::error_code error;
    std::string problem;
    if (std::filesystem::equivalent(path, doc.GetPathName(), error))
        problem = EditorText::IsThePictureItself(path);
    else if (!file->Open(path, doc.GetStepRecord()))
        problem = file->Problem();
    if (!problem.empty()) {
        AfxMessageBox(EditorText::CannotRecordSteps(problem), MB_ICONEXCLAMATION);
        return false;
    }
    m_pRecordFile = std::move(file);
    doc.GetStepRecord().SetListener([this](const StepRecord& record, StepRecord::Change change) {
        // After one failed write the file no longer matches the record; it
        // is left as it is, and the user is told once.
        if (!m_pRecordFile || m_pRecordFile->Update(record, change))
            return;
        const std::string problem = m_pRecordFile->Problem();
        m_pRecordFile.reset();
        AfxMessageBox(EditorText::RecordingStopped(problem), MB_ICONEXCLAMATION);
    });
    return true;
}
