#include "JpegSettingsDlg.h"

#include "MorvaneDoc.h"
#include "Resource.h"

CJpegSettingsDlg::CJpegSettingsDlg(CWnd* pParent) : CDialog(IDD_JPEG_SETTINGS, pParent) {}

void CJpegSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_QUALITY_SLIDER, m_sliderQuality);
    DDX_Check(pDX, IDC_PROGRESSIVE, m_bProgressive);
}

BOOL CJpegSettingsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_sliderQuality.SetRange(0, 100, FALSE);
    if (m_nQuality < 0 || m_nQuality > 100)
        m_nQuality = 100;
    // High quality sits at the top, next to its label.
    m_sliderQuality.SendMessage(TBM_SETPOS, TRUE, 100 - m_nQuality);
    return TRUE;
}

void CJpegSettingsDlg::OnOK()
{
    m_nQuality = 100 - static_cast<int>(m_sliderQuality.SendMessage(TBM_GETPOS));
    CDialog::OnOK();
}

BOOL SaveJpegThroughSettingsDialog(CMorvaneDocJpg& doc, const char* path)
{
    CJpegSettingsDlg dlg;
    dlg.m_nQuality = 80;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    const JpegSaveOptions options{dlg.m_nQuality, dlg.m_bProgressive};
    CWinApp* app = AfxGetApp();
    if (app)
        app->BeginWaitCursor();
    const BOOL saved = doc.SaveJpeg(path, options);
    if (app)
        app->EndWaitCursor();
    return saved;
}
