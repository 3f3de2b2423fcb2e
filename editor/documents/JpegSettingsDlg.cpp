#include "JpegSettingsDlg.h"

#include "MorvaneDoc.h"
#include "Resource.h"

namespace {

const DialogControlTemplate controls[] = {
    {DialogControlKind::GroupBox, "Qualität", -1, 7, 7, 93, 85},
    {DialogControlKind::Text, "100 %\nhohe Qualität", -1, 20, 18, 43, 17, SS_RIGHT},
    {DialogControlKind::Text, "niedrige Qualität\n0 %", -1, 11, 71, 52, 16, SS_RIGHT},
    {DialogControlKind::TrackBar, "", IDC_QUALITY_SLIDER, 71, 14, 14, 77, TBS_VERT | TBS_LEFT | WS_TABSTOP},
    {DialogControlKind::CheckBox, "Progressive JPEG", IDC_PROGRESSIVE, 107, 15, 73, 10, WS_TABSTOP},
    {DialogControlKind::PushButton, "OK", IDOK, 130, 33, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {DialogControlKind::PushButton, "Abbrechen", IDCANCEL, 130, 52, 50, 14, WS_TABSTOP},
    {DialogControlKind::PushButton, "Hilfe", static_cast<int>(ID_HELP), 130, 79, 50, 14, WS_TABSTOP},
};

} // namespace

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

void RegisterJpegSettingsDialog()
{
    AfxDialogs()[IDD_JPEG_SETTINGS] = {IDD_JPEG_SETTINGS, "JPEG-Einstellungen", 187, 100, "MS Sans Serif", 8, controls};
    CMorvaneDocJpg::SetSaveHandler([](CMorvaneDocJpg& doc, const char* path) -> BOOL {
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
    });
}
