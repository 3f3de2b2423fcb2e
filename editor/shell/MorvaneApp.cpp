#include "MorvaneApp.h"

#include "AboutDlg.h"
#include "JpegSettingsDlg.h"
#include "MainFrm.h"
#include "MorvaneDoc.h"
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

    AddDocTemplate(new CMultiDocTemplate(IDR_MORVATYPE_TGA, RUNTIME_CLASS(CMorvaneDoc), RUNTIME_CLASS(CChildFrame),
                                         RUNTIME_CLASS(CMorvaneView)));
    AddDocTemplate(new CMultiDocTemplate(IDR_MORVATYPE_BMP, RUNTIME_CLASS(CMorvaneDocBmp), RUNTIME_CLASS(CChildFrame),
                                         RUNTIME_CLASS(CMorvaneView)));
    AddDocTemplate(new CMultiDocTemplate(IDR_MORVATYPE_JPG, RUNTIME_CLASS(CMorvaneDocJpg), RUNTIME_CLASS(CChildFrame),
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
