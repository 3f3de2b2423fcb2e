#include "afxdlg.h"

#include "afxwidgets.h"

#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

std::map<UINT, DialogResource>& AfxDialogs()
{
    static std::map<UINT, DialogResource> dialogs;
    return dialogs;
}

// ---------------------------------------------------------------------------
// CSliderCtrl

IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

void CSliderCtrl::AttachSlider(QSlider* slider)
{
    m_pSlider = slider;
    m_pWidget = slider;
}

QSlider* CSliderCtrl::GetSlider() const
{
    return m_pSlider;
}

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL)
{
    if (m_pSlider)
        m_pSlider->setRange(nMin, nMax);
}

int CSliderCtrl::GetPos() const
{
    return m_pSlider ? m_pSlider->value() : 0;
}

void CSliderCtrl::SetPos(int nPos)
{
    if (m_pSlider)
        m_pSlider->setValue(nPos);
}

LPARAM CSliderCtrl::SendMessage(UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case TBM_GETPOS: return GetPos();
    case TBM_SETPOS: SetPos(static_cast<int>(lParam)); return 0;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Data exchange

void DDX_Control(CDataExchange* pDX, int nIDC, CSliderCtrl& rControl)
{
    if (rControl.GetSlider())
        return;
    if (auto* slider = qobject_cast<QSlider*>(pDX->m_pDlgWnd->GetDlgItem(nIDC)))
        rControl.AttachSlider(slider);
}

void DDX_Check(CDataExchange* pDX, int nIDC, BOOL& value)
{
    auto* box = qobject_cast<QCheckBox*>(pDX->m_pDlgWnd->GetDlgItem(nIDC));
    if (!box)
        return;
    if (pDX->m_bSaveAndValidate)
        value = box->isChecked() ? TRUE : FALSE;
    else
        box->setChecked(value != 0);
}

// ---------------------------------------------------------------------------
// CDialog

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

QDialog* CDialog::GetDialog() const
{
    return qobject_cast<QDialog*>(m_pWidget.data());
}

QWidget* CDialog::GetDlgItem(int nID) const
{
    for (const auto& [id, widget] : m_controls)
        if (id == nID)
            return widget;
    return nullptr;
}

bool CDialog::Build()
{
    const auto it = AfxDialogs().find(m_nIDTemplate);
    if (it == AfxDialogs().end())
        return false;
    const DialogResource& res = it->second;
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    auto* dialog = new QDialog(parent ? parent->GetSafeHwnd() : nullptr);
    Attach(dialog);
    dialog->setWindowTitle(AfxQt(res.caption));
    QFont font = dialog->font();
    font.setPointSize(res.pointSize);
    dialog->setFont(font);

    // Dialog units from the dialog font: a quarter of the average character
    // width across, an eighth of the character height down.
    const QFontMetrics metrics(font);
    const double unitX = metrics.horizontalAdvance(
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0 / 4.0;
    const double unitY = metrics.height() / 8.0;
    const auto rect = [&](int x, int y, int cx, int cy) {
        return QRect(static_cast<int>(x * unitX + 0.5), static_cast<int>(y * unitY + 0.5),
                     static_cast<int>(cx * unitX + 0.5), static_cast<int>(cy * unitY + 0.5));
    };
    dialog->setFixedSize(rect(0, 0, res.cx, res.cy).size());

    for (const DialogControlTemplate& c : res.controls) {
        QWidget* widget = nullptr;
        switch (c.kind) {
        case DialogControlKind::GroupBox:
            widget = new QGroupBox(AfxQt(c.text), dialog);
            break;
        case DialogControlKind::Text: {
            auto* label = new QLabel(AfxQt(c.text), dialog);
            label->setAlignment(((c.style & SS_RIGHT) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
            label->setWordWrap(true);
            widget = label;
            break;
        }
        case DialogControlKind::Picture: {
            auto* label = new QLabel(dialog);
            if (auto b = AfxBitmaps().find(c.bitmapId); b != AfxBitmaps().end())
                label->setPixmap(QPixmap::fromImage(b->second()));
            label->setScaledContents(true);
            widget = label;
            break;
        }
        case DialogControlKind::TrackBar: {
            auto* slider = new QSlider((c.style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, dialog);
            // The platform's vertical trackbar has its minimum at the top.
            slider->setInvertedAppearance((c.style & TBS_VERT) != 0);
            slider->setInvertedControls((c.style & TBS_VERT) != 0);
            slider->setTickPosition((c.style & TBS_LEFT) ? QSlider::TicksLeft : QSlider::TicksBelow);
            slider->setTickInterval(10);
            widget = slider;
            break;
        }
        case DialogControlKind::CheckBox:
            widget = new QCheckBox(AfxQt(c.text), dialog);
            break;
        case DialogControlKind::PushButton: {
            auto* button = new QPushButton(AfxQt(c.text), dialog);
            const int id = c.id;
            button->setDefault((c.style & BS_DEFPUSHBUTTON) != 0);
            button->setAutoDefault(false);
            QObject::connect(button, &QPushButton::clicked, dialog, [this, id]() {
                if (id == IDOK)
                    OnOK();
                else if (id == IDCANCEL)
                    OnCancel();
                else if (auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd()))
                    main->OnCmdMsg(static_cast<UINT>(id), CN_COMMAND, nullptr);
            });
            widget = button;
            break;
        }
        }
        widget->setGeometry(rect(c.x, c.y, c.cx, c.cy));
        widget->setFocusPolicy((c.style & WS_TABSTOP) || c.kind == DialogControlKind::PushButton ? Qt::StrongFocus
                                                                                                   : Qt::NoFocus);
        m_controls.emplace_back(c.id, widget);
    }
    QObject::connect(dialog, &QDialog::rejected, dialog, [this]() { m_nResult = IDCANCEL; });
    return true;
}

INT_PTR CDialog::DoModal()
{
    if (!Build())
        return -1;
    m_nResult = IDCANCEL;
    OnInitDialog();
    ModalRequest request{ModalRequest::dialog, AfxStd(GetDialog()->windowTitle()), {}, {}, m_nIDTemplate};
    if (const auto answer = AfxAskModalScript(request)) {
        // The script works the controls, then presses its button.
        if (answer->fill)
            answer->fill(this);
        if (answer->result == IDOK)
            OnOK();
        else
            OnCancel();
        return m_nResult;
    }
    GetDialog()->exec();
    return m_nResult;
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
    m_nResult = nResult;
    if (QDialog* dialog = GetDialog(); dialog && dialog->isVisible())
        dialog->done(nResult);
}
