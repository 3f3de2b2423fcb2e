// "JPEG-Einstellungen": quality on an inverted vertical slider and the
// progressive switch, asked before every save of a JPEG document.
#pragma once

#include "afxdlg.h"

class CJpegSettingsDlg : public CDialog {
public:
    explicit CJpegSettingsDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CSliderCtrl m_sliderQuality;
    BOOL m_bProgressive = FALSE;
    int m_nQuality = 80;
};

class CMorvaneDocJpg;

// Asks for the settings through this dialog, then saves; FALSE when the
// dialog is cancelled or the file could not be written.
BOOL SaveJpegThroughSettingsDialog(CMorvaneDocJpg& doc, const char* path);
