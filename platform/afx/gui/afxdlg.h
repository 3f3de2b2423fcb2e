// Modal dialogs from templates in dialog units, with data exchange and the
// trackbar control.
#pragma once

#include "afxwin.h"

#include <span>

class QDialog;
class QSlider;

enum class DialogControlKind { GroupBox, Text, Picture, TrackBar, CheckBox, PushButton };

// Control styles the templates use.
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD TBS_VERT = 0x0002;
constexpr DWORD TBS_LEFT = 0x0004;

struct DialogControlTemplate {
    DialogControlKind kind;
    const char* text;  // a picture's text is unused
    int id;            // -1: none
    int x, y, cx, cy;  // dialog units
    DWORD style = 0;
    UINT bitmapId = 0;  // pictures
};

struct DialogResource {
    UINT id;
    const char* caption;
    int cx, cy;  // dialog units
    const char* faceName;
    int pointSize;
    std::span<const DialogControlTemplate> controls;
};

// The program registers its dialog templates by id.
std::map<UINT, DialogResource>& AfxDialogs();

constexpr UINT TBM_GETPOS = 0x0400;
constexpr UINT TBM_SETPOS = 0x0405;

class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    int GetPos() const;
    void SetPos(int nPos);
    LPARAM SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    QSlider* GetSlider() const;
    void AttachSlider(QSlider* slider);

private:
    QSlider* m_pSlider = nullptr;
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

    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void EndDialog(int nResult);

    UINT GetTemplateId() const { return m_nIDTemplate; }
    QWidget* GetDlgItem(int nID) const;
    QDialog* GetDialog() const;
    // The dialog's controls as laid out, for checks of the layout.
    std::vector<std::pair<int, QWidget*>> Controls() const { return m_controls; }

    DECLARE_MESSAGE_MAP()
protected:
    bool Build();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    std::vector<std::pair<int, QWidget*>> m_controls;
    int m_nResult = IDCANCEL;
};
