#include "MorvaneApp.h"

#include "AboutDlg.h"
#include "DocumentTypes.h"
#include "JpegSettingsDlg.h"
#include "MainFrm.h"
#include "MorvaneView.h"
#include "Resource.h"

BEGIN_MESSAGE_MAP(CMorvaneApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

CMorvaneApp::CMorvaneApp()
{
    RegisterMorvaneResources();
}

BOOL CMorvaneApp::InitInstance()
{
    RegisterMorvaneImages();
    RegisterJpegSettingsDialog();
    Enable3dControls();
    LoadStdProfileSettings(4);

    for (const DocumentType& type : DocumentTypes())
        AddDocTemplate(new CMultiDocTemplate(type.resourceId, type.documentClass, RUNTIME_CLASS(CChildFrame),
                                             RUNTIME_CLASS(CMorvaneView)));

    auto* pMainFrame = new CMainFrame;
    if (!pMainFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        delete pMainFrame;
        return FALSE;
    }
    m_pMainWnd = pMainFrame;
    m_pMainWnd->DragAcceptFiles(TRUE);

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (cmdInfo.m_nShellCommand != CCommandLineInfo::FileNew && !ProcessShellCommand(cmdInfo))
        return FALSE;

    pMainFrame->ShowWindow(m_nCmdShow);
    pMainFrame->UpdateWindow();
    return TRUE;
}

void CMorvaneApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
