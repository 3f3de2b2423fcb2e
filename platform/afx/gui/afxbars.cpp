#include "afxfloatbar.h"
#include "afxtext.h"
#include "afxwidgets.h"
#include "winkeys.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>
#include <functional>

// ---------------------------------------------------------------------------
// CControlBar, CToolBar, CStatusBar

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

CToolBar::CToolBar() = default;
CStatusBar::CStatusBar() = default;
CStatusBar::~CStatusBar() = default;

CControlBar::~CControlBar()
{
    if (m_pOwnerFrame)
        m_pOwnerFrame->RemoveControlBar(this);
}

void CControlBar::SetBarStyle(DWORD dwStyle)
{
    m_dwStyle = dwStyle;
}

void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle;
    if (auto* bar = qobject_cast<QToolBar*>(m_pWidget.data())) {
        Qt::ToolBarAreas areas;
        if (dwDockStyle & CBRS_ALIGN_TOP)
            areas |= Qt::TopToolBarArea;
        if (dwDockStyle & CBRS_ALIGN_BOTTOM)
            areas |= Qt::BottomToolBarArea;
        if (dwDockStyle & CBRS_ALIGN_LEFT)
            areas |= Qt::LeftToolBarArea;
        if (dwDockStyle & CBRS_ALIGN_RIGHT)
            areas |= Qt::RightToolBarArea;
        bar->setAllowedAreas(areas);
        bar->setMovable(dwDockStyle != 0);
        bar->setFloatable(dwDockStyle != 0);
    }
}

BOOL CControlBar::IsVisible() const
{
    return m_pWidget && !m_pWidget->isHidden();
}

void CControlBar::SetVisible(BOOL bShow)
{
    if (m_pWidget)
        m_pWidget->setVisible(bShow != 0);
}

void CControlBar::AttachToFrame(CMDIFrameWnd* frame, QWidget* bar, DWORD dwStyle, UINT nID)
{
    // The bar's id names its widget, so the view commands find their bar.
    bar->setObjectName(QString::number(nID));
    Attach(bar);
    m_dwStyle = dwStyle;
    frame->AddControlBar(this);
    m_pOwnerFrame = frame;
    if (!(dwStyle & WS_VISIBLE))
        bar->hide();
}

namespace {

// The end of a drag of the bar's handle: Qt has floated the bar by then, or
// docked it again.
class CDragEndWatcher : public QObject {
public:
    CDragEndWatcher(QObject* parent, std::function<void()> ended) : QObject(parent), m_ended(std::move(ended)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            QTimer::singleShot(0, this, m_ended);
        return false;
    }

private:
    std::function<void()> m_ended;
};

}  // namespace

BOOL CToolBar::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(pParent);
    if (!main)
        return FALSE;
    auto* bar = new QToolBar(main->GetMainWindow());
    m_lastArea = (dwStyle & CBRS_ALIGN_BOTTOM) ? Qt::BottomToolBarArea : Qt::TopToolBarArea;
    main->GetMainWindow()->addToolBar(m_lastArea, bar);
    bar->installEventFilter(new CDragEndWatcher(bar, [this]() { OnDragEnded(); }));
    AttachToFrame(main, bar, dwStyle, nID);
    return TRUE;
}

void CToolBar::OnDragEnded()
{
    QToolBar* bar = GetToolBar();
    QMainWindow* main = m_pOwnerFrame ? m_pOwnerFrame->GetMainWindow() : nullptr;
    if (!bar || !main)
        return;
    if (bar->isFloating())
        FloatAt(bar->geometry().topLeft());
    else if (main->toolBarArea(bar) != Qt::NoToolBarArea)
        m_lastArea = main->toolBarArea(bar);
}

CToolBar::~CToolBar()
{
    // Its callbacks name this bar.
    delete m_pFloatFrame.data();
}

CMiniDockFrame* CToolBar::GetFloatingFrame() const
{
    return m_pFloatFrame;
}

void CToolBar::FloatAt(QPoint globalTopLeft)
{
    QToolBar* bar = GetToolBar();
    QMainWindow* main = m_pOwnerFrame ? m_pOwnerFrame->GetMainWindow() : nullptr;
    if (!bar || !main)
        return;
    // Qt's own floating bar has neither caption nor rows: the bar goes back
    // into its place, hidden, and the frame shows its buttons.
    main->addToolBar(m_lastArea, bar);
    bar->hide();
    if (!m_pFloatFrame) {
        m_pFloatFrame = new CMiniDockFrame(main, m_buttons, bar->iconSize());
        m_pFloatFrame->onCaptionReleased = [this](QPoint at) {
            if (const Qt::ToolBarArea area = DockAreaAt(at); area != Qt::NoToolBarArea)
                DockAt(area);
        };
        m_pFloatFrame->onCaptionDoubleClicked = [this]() { DockAt(m_lastArea); };
        m_pFloatFrame->onClosed = [this]() { SetVisible(FALSE); };
    }
    const std::string text = GetWindowText();
    m_pFloatFrame->SetCaption(AfxQt(text.empty() ? AfxText::ToolBarCaption : text));
    m_pFloatFrame->SetResizable((m_dwStyle & CBRS_SIZE_DYNAMIC) != 0);
    m_pFloatFrame->move(globalTopLeft);
    m_pFloatFrame->show();
    m_pFloatFrame->raise();
    m_bFloating = true;
}

void CToolBar::DockAt(Qt::ToolBarArea area)
{
    QToolBar* bar = GetToolBar();
    QMainWindow* main = m_pOwnerFrame ? m_pOwnerFrame->GetMainWindow() : nullptr;
    if (!bar || !main)
        return;
    if (m_pFloatFrame)
        m_pFloatFrame->hide();
    m_bFloating = false;
    main->addToolBar(area, bar);
    bar->show();
    m_lastArea = area;
}

Qt::ToolBarArea CToolBar::DockAreaAt(QPoint globalPos) const
{
    QMainWindow* main = m_pOwnerFrame ? m_pOwnerFrame->GetMainWindow() : nullptr;
    QWidget* central = main ? main->centralWidget() : nullptr;
    QToolBar* bar = GetToolBar();
    if (!central || !bar)
        return Qt::NoToolBarArea;
    // A band as wide as a bar on either side of each edge of the window
    // area.
    const QRect area(central->mapToGlobal(QPoint(0, 0)), central->size());
    const int band = std::max(bar->iconSize().height(), 16) + 8;
    const bool across = globalPos.x() >= area.left() && globalPos.x() <= area.right();
    const bool along = globalPos.y() >= area.top() && globalPos.y() <= area.bottom();
    const struct {
        bool near;
        Qt::ToolBarArea area;
    } edges[] = {
        {across && std::abs(globalPos.y() - area.top()) <= band, Qt::TopToolBarArea},
        {across && std::abs(globalPos.y() - area.bottom()) <= band, Qt::BottomToolBarArea},
        {along && std::abs(globalPos.x() - area.left()) <= band, Qt::LeftToolBarArea},
        {along && std::abs(globalPos.x() - area.right()) <= band, Qt::RightToolBarArea},
    };
    for (const auto& edge : edges)
        if (edge.near && bar->isAreaAllowed(edge.area))
            return edge.area;
    return Qt::NoToolBarArea;
}

BOOL CToolBar::IsVisible() const
{
    if (m_bFloating)
        return m_pFloatFrame && !m_pFloatFrame->isHidden();
    return CControlBar::IsVisible();
}

void CToolBar::SetVisible(BOOL bShow)
{
    if (m_bFloating && m_pFloatFrame) {
        m_pFloatFrame->setVisible(bShow != 0);
        if (m_pOwnerFrame)
            m_pOwnerFrame->OnIdleUpdateCmdUI();
        return;
    }
    CControlBar::SetVisible(bShow);
}

BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    auto* bar = GetToolBar();
    auto* main = AfxGetMDIFrame();
    const auto it = AfxResources().toolbars.find(nIDResource);
    const auto bitmap = AfxBitmaps().find(nIDResource);
    if (!bar || !main || it == AfxResources().toolbars.end() || bitmap == AfxBitmaps().end())
        return FALSE;
    const ToolBarResource& res = it->second;
    const QImage strip = bitmap->second();
    bar->setIconSize(QSize(res.buttonWidth, res.buttonHeight));
    int image = 0;
    for (UINT id : res.items) {
        if (id == ID_SEPARATOR) {
            bar->addSeparator();
            m_buttons.push_back(nullptr);
            continue;
        }
        // Buttons share the menu's action of the same command, so both
        // follow one update and one dispatch.
        QAction* action = main->ActionFor(id, AfxTipOf(id));
        action->setIcon(
            QIcon(QPixmap::fromImage(strip.copy(image * res.buttonWidth, 0, res.buttonWidth, res.buttonHeight))));
        ++image;
        bar->addAction(action);
        m_buttons.push_back(action);
    }
    return TRUE;
}

QToolBar* CToolBar::GetToolBar() const
{
    return qobject_cast<QToolBar*>(m_pWidget.data());
}

QAction* CToolBar::GetButton(UINT nID) const
{
    for (QAction* a : m_buttons)
        if (a && a->data().toUInt() == nID)
            return a;
    return nullptr;
}

BOOL CStatusBar::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(pParent);
    if (!main)
        return FALSE;
    auto* bar = new QStatusBar(main->GetMainWindow());
    main->GetMainWindow()->setStatusBar(bar);
    AttachToFrame(main, bar, dwStyle, nID);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    QStatusBar* bar = GetStatusBar();
    if (!bar)
        return FALSE;
    m_indicators.assign(lpIDArray, lpIDArray + nIDCount);
    for (QLabel* pane : m_panes)
        delete pane;
    m_panes.clear();
    for (int i = 0; i < nIDCount; ++i) {
        auto* pane = new QLabel(bar);
        if (lpIDArray[i] == ID_SEPARATOR) {
            bar->addWidget(pane, 1);
        } else {
            const QString text = AfxQt(AfxLoadString(lpIDArray[i]));
            pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 8);
            pane->setAlignment(Qt::AlignCenter);
            pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            bar->addPermanentWidget(pane);
        }
        m_panes.push_back(pane);
    }
    UpdateIndicators();
    return TRUE;
}

QStatusBar* CStatusBar::GetStatusBar() const
{
    return qobject_cast<QStatusBar*>(m_pWidget.data());
}

std::string CStatusBar::GetPaneText(int nIndex) const
{
    if (nIndex == 0 && GetStatusBar() && !GetStatusBar()->currentMessage().isEmpty())
        return AfxStd(GetStatusBar()->currentMessage());
    if (nIndex < 0 || nIndex >= static_cast<int>(m_panes.size()))
        return {};
    return AfxStd(m_panes[static_cast<std::size_t>(nIndex)]->text());
}

void CStatusBar::SetMessageText(const std::string& text)
{
    for (std::size_t i = 0; i < m_indicators.size(); ++i)
        if (m_indicators[i] == ID_SEPARATOR)
            m_panes[i]->setText(AfxQt(text));
}

void CStatusBar::UpdateIndicators()
{
    // An indicator shows its text while its key's mode is on.
    for (std::size_t i = 0; i < m_indicators.size(); ++i) {
        int key = 0;
        switch (m_indicators[i]) {
        case ID_INDICATOR_CAPS: key = VK_CAPITAL; break;
        case ID_INDICATOR_NUM: key = VK_NUMLOCK; break;
        case ID_INDICATOR_SCRL: key = VK_SCROLL; break;
        default: {
            // A pane of the program's own shows what its update handler
            // says, along the command route; without one it stays empty.
            if (m_indicators[i] == ID_SEPARATOR || !m_pOwnerFrame)
                continue;
            CCmdUI state(m_indicators[i]);
            state.DoUpdate(m_pOwnerFrame, TRUE);
            const std::string text = state.m_bEnabled && state.m_bTextChanged ? state.m_strText : std::string();
            m_panes[i]->setText(AfxQt(text));
            continue;
        }
        }
        const bool on = (GetKeyState(key) & 1) != 0;
        m_panes[i]->setText(on ? AfxQt(AfxLoadString(m_indicators[i])) : QString());
    }
}
