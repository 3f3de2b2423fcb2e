// Modal dialogs from the program's dialog templates, run by the platform
// layer, with data exchange and the trackbar control.
#pragma once

#include "afxwin.h"
#include "windialogs.h"

// The program's resources that the platform layer reads: dialog templates
// and bitmaps. The program sets them once at start-up.
void AfxSetResourceHandle(HINSTANCE hInstResource);
HINSTANCE AfxGetResourceHandle();

class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    CSliderCtrl();
    ~CSliderCtrl() override;
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    int GetPos() const;
    void SetPos(int nPos);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    HWND m_hWnd = nullptr;  // the trackbar, once DDX_Control has bound it
};

class CDialog;

class CDataExchange {
public:
    CDataExchange(CDialog* pDlg, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlg) {}
    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
};

void DDX_Control(CDataExchange* pDX, int nIDC, CSliderCtrl& rControl);
void DDX_Check(CDataExchange* pDX, int nIDC, BOOL& value);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Runs the dialog owned by the parent (else the main window) and returns
    // what EndDialog was given, -1 when it could not be shown.
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void EndDialog(int nResult);

    HWND m_hWnd = nullptr;  // while the dialog runs

    DECLARE_MESSAGE_MAP()
protected:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    static INT_PTR DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
};
