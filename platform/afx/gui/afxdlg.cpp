#include "afxdlg.h"

#include "winqt.h"
#include "winwindows.h"

#include <map>

namespace {

HINSTANCE& resourceHandle()
{
    static HINSTANCE handle = nullptr;
    return handle;
}

// The running dialogs, so that their procedure finds the object.
std::map<HWND, CDialog*>& runningDialogs()
{
    static std::map<HWND, CDialog*> dialogs;
    return dialogs;
}

// Control ids lie below this; ids from it up are commands.
constexpr UINT kFirstCommandId = 0x8000;

// As the framework does: a dialog that its initialisation left in place is
// centred on its owner.
void centreOnOwner(HWND hWnd)
{
    QWidget* widget = Win32WidgetOf(hWnd);
    if (!widget || !widget->parentWidget())
        return;
    QRect frame = widget->geometry();
    frame.moveCenter(widget->parentWidget()->geometry().center());
    widget->move(frame.topLeft());
}

}  // namespace

void AfxSetResourceHandle(HINSTANCE hInstResource)
{
    resourceHandle() = hInstResource;
}

HINSTANCE AfxGetResourceHandle()
{
    return resourceHandle();
}

// ---------------------------------------------------------------------------
// CSliderCtrl

IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

CSliderCtrl::CSliderCtrl() = default;
CSliderCtrl::~CSliderCtrl() = default;

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw)
{
    SendMessage(TBM_SETRANGE, bRedraw, MAKELPARAM(static_cast<WORD>(nMin), static_cast<WORD>(nMax)));
}

int CSliderCtrl::GetPos() const
{
    return static_cast<int>(SendMessage(TBM_GETPOS));
}

void CSliderCtrl::SetPos(int nPos)
{
    SendMessage(TBM_SETPOS, TRUE, nPos);
}

LRESULT CSliderCtrl::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Data exchange

void DDX_Control(CDataExchange* pDX, int nIDC, CSliderCtrl& rControl)
{
    if (!IsWindow(rControl.m_hWnd))
        rControl.m_hWnd = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
}

void DDX_Check(CDataExchange* pDX, int nIDC, BOOL& value)
{
    HWND dialog = pDX->m_pDlgWnd->m_hWnd;
    if (pDX->m_bSaveAndValidate)
        value = static_cast<BOOL>(SendDlgItemMessageA(dialog, nIDC, BM_GETCHECK, 0, 0));
    else
        SendDlgItemMessageA(dialog, nIDC, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---------------------------------------------------------------------------
// CDialog

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}
CDialog::~CDialog() = default;

INT_PTR CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDialog*>(lParam);
        runningDialogs()[hWnd] = dialog;
        dialog->m_hWnd = hWnd;
        const BOOL focusDefault = dialog->OnInitDialog();
        centreOnOwner(hWnd);
        return focusDefault;
    }
    const auto found = runningDialogs().find(hWnd);
    if (found == runningDialogs().end())
        return FALSE;
    CDialog* dialog = found->second;
    switch (message) {
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        if (id == IDOK)
            dialog->OnOK();
        else if (id == IDCANCEL)
            dialog->OnCancel();
        else if (CWnd* main = AfxGetMainWnd(); main && HIWORD(wParam) == BN_CLICKED && id >= kFirstCommandId)
            main->OnCmdMsg(id, CN_COMMAND, nullptr);  // the dialog handles no command of its own
        return TRUE;
    }
    case WM_DESTROY:
        dialog->m_hWnd = nullptr;
        runningDialogs().erase(found);
        return TRUE;
    default: return FALSE;
    }
}

INT_PTR CDialog::DoModal()
{
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    HWND owner = parent ? Win32HandleOf(parent->GetSafeHwnd()) : nullptr;
    return DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(static_cast<int>(m_nIDTemplate)), owner, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int nResult)
{
    ::EndDialog(m_hWnd, nResult);
}
