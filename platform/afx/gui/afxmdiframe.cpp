#include "afxbars.h"
#include "afxwidgets.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

// ---------------------------------------------------------------------------
// CMDIFrameWnd

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
    ON_COMMAND(ID_WINDOW_CASCADE, OnWindowCascade)
    ON_COMMAND(ID_WINDOW_TILE_HORZ, OnWindowTile)
    ON_COMMAND(ID_WINDOW_ARRANGE, OnWindowArrange)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateWindowCommand)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateWindowCommand)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateWindowCommand)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateWindowCommand)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
    ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;
CMDIFrameWnd::~CMDIFrameWnd()
{
    // The widgets outlive this object by a moment: they must not call back.
    if (m_pMdiArea)
        QObject::disconnect(m_pMdiArea, nullptr, nullptr, nullptr);
    for (CControlBar* bar : m_bars)
        bar->ReleaseOwnerFrame();
    m_bars.clear();
    for (CMDIChildWnd* child : GetChildFrames())
        child->DestroyWindow();
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
}

BOOL CMDIFrameWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

int CMDIFrameWnd::OnCreate()
{
    return 0;
}

QMainWindow* CMDIFrameWnd::GetMainWindow() const
{
    return qobject_cast<QMainWindow*>(m_pWidget.data());
}

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd*, void*)
{
    CREATESTRUCT cs{dwDefaultStyle};
    if (!PreCreateWindow(cs))
        return FALSE;
    m_nIDResource = nIDResource;
    m_dwStyle = cs.style;
    auto* window = new CMainWindowWidget(this);
    Attach(window);
    // A maximised document window adds " - [its title]" to the main window's
    // title on its own; the title is this frame's alone.
    QObject::connect(window, &QWidget::windowTitleChanged, window, [this, window](const QString& title) {
        if (title != AfxQt(m_strTitle))
            window->setWindowTitle(AfxQt(m_strTitle));
    });
    m_pMdiArea = new QMdiArea(window);
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    window->setCentralWidget(m_pMdiArea);
    QObject::connect(m_pMdiArea, &QMdiArea::subWindowActivated, window,
                     [this](QMdiSubWindow*) { OnActiveChildChanged(); });
    window->setWindowIcon(AfxIconOf(nIDResource));
    // Within most of the screen's work area at any scale factor, so that the
    // frame the window manager adds and the status bar stay on the screen.
    const QSize work = window->screen() ? window->screen()->availableGeometry().size() : QSize(1000, 720);
    window->resize(QSize(1000, 720).boundedTo(work * 9 / 10));
    if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd)
        app->m_pMainWnd = this;
    BuildMenuBar(nIDResource);
    ApplyAccelerators(nIDResource);
    // Strg+F4 closes the active document window as its close box does: the
    // desktop's key for a document window, not one of the program's table.
    auto* closeChild = new QAction(window);
    closeChild->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_F4));
    closeChild->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(closeChild, &QAction::triggered, window, [this]() {
        if (CMDIChildWnd* child = MDIGetActive())
            AfxCallReporting([child] { child->CloseFrame(); });
    });
    window->addAction(closeChild);
    if (OnCreate() == -1) {
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
            app->m_pMainWnd = nullptr;
        return FALSE;
    }
    OnUpdateFrameTitle();
    ShowIdleMessage();
    return TRUE;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const
{
    if (!m_pMdiArea)
        return nullptr;
    QMdiSubWindow* sub = m_pMdiArea->activeSubWindow();
    if (!sub) {
        // A window list without focus (as in tests) still has a current one.
        const auto windows = m_pMdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        sub = windows.isEmpty() ? nullptr : windows.back();
    }
    auto* widget = dynamic_cast<CChildWindowWidget*>(sub);
    return widget ? widget->frame() : nullptr;
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const
{
    std::vector<CMDIChildWnd*> frames;
    if (m_pMdiArea)
        for (QMdiSubWindow* sub : m_pMdiArea->subWindowList())
            if (auto* widget = dynamic_cast<CChildWindowWidget*>(sub))
                frames.push_back(widget->frame());
    return frames;
}

CView* CMDIFrameWnd::GetActiveView() const
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveView() : nullptr;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI, bool bProbe)
{
    // The active document window first (its view, the view's document, the
    // child frame), then this frame and the application.
    if (CMDIChildWnd* child = MDIGetActive())
        if (child->CFrameWnd::OnCmdMsg(nID, nCode, pCmdUI, bProbe))
            return TRUE;
    return RouteToSelfAndApp(nID, nCode, pCmdUI, bProbe);
}

void CMDIFrameWnd::EnableDocking(DWORD dwDockStyle)
{
    if (QMainWindow* window = GetMainWindow()) {
        window->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
        window->setProperty("afxDockStyle", static_cast<unsigned>(dwDockStyle));
    }
}

void CMDIFrameWnd::DockControlBar(CControlBar* pBar)
{
    QMainWindow* window = GetMainWindow();
    auto* bar = qobject_cast<QToolBar*>(pBar->GetSafeHwnd());
    if (window && bar)
        window->addToolBar((pBar->GetBarStyle() & CBRS_ALIGN_BOTTOM) ? Qt::BottomToolBarArea : Qt::TopToolBarArea, bar);
}

void CMDIFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow)
{
    pBar->SetVisible(bShow);
}

void CMDIFrameWnd::AddControlBar(CControlBar* pBar)
{
    m_bars.push_back(pBar);
}

void CMDIFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    std::erase(m_bars, pBar);
}

CControlBar* CMDIFrameWnd::GetControlBar(UINT nID) const
{
    for (CControlBar* bar : m_bars)
        if (bar->GetSafeHwnd() && bar->GetSafeHwnd()->objectName() == QString::number(nID))
            return bar;
    return nullptr;
}

void CMDIFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    pCmdUI->Enable(bar != nullptr);
    pCmdUI->SetCheck(bar && bar->IsVisible() ? 1 : 0);
}

void CMDIFrameWnd::OnBarCheck(UINT nID)
{
    if (CControlBar* bar = GetControlBar(nID))
        ShowControlBar(bar, !bar->IsVisible());
}

void CMDIFrameWnd::SetMessageText(const std::string& text)
{
    for (CControlBar* bar : m_bars)
        if (auto* status = dynamic_cast<CStatusBar*>(bar))
            status->SetMessageText(text);
}

void CMDIFrameWnd::ShowIdleMessage()
{
    SetMessageText(AfxLoadString(m_bHelpMode ? AFX_IDS_HELPMODEMESSAGE : AFX_IDS_IDLEMESSAGE));
}

namespace {

// While the help mode lasts, Escape anywhere in the program ends it.
class CHelpModeKeys : public QObject {
public:
    CHelpModeKeys(CMDIFrameWnd* frame, QObject* parent) : QObject(parent), m_frame(frame) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                if (event->type() == QEvent::KeyPress)
                    m_frame->SetContextHelpMode(false);  // deletes this filter later
                event->accept();
                return true;
            }
        }
        return false;
    }

private:
    CMDIFrameWnd* m_frame;
};

}  // namespace

void CMDIFrameWnd::SetContextHelpMode(bool on)
{
    if (on == m_bHelpMode)
        return;
    m_bHelpMode = on;
    if (on) {
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
        m_pHelpModeKeys = new CHelpModeKeys(this, m_pWidget);
        qApp->installEventFilter(m_pHelpModeKeys);
    } else {
        QApplication::restoreOverrideCursor();
        if (m_pHelpModeKeys) {
            qApp->removeEventFilter(m_pHelpModeKeys);
            m_pHelpModeKeys->deleteLater();
        }
        m_pHelpModeKeys = nullptr;
    }
    ShowIdleMessage();
}

void CMDIFrameWnd::HandleContextHelp(UINT nID)
{
    SetContextHelpMode(false);
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(nID);
}

void CMDIFrameWnd::OnActiveChildChanged()
{
    OnUpdateFrameMenu();
    OnUpdateFrameTitle();
    OnIdleUpdateCmdUI();
}

void CMDIFrameWnd::OnUpdateFrameTitle()
{
    QMainWindow* window = GetMainWindow();
    if (!window)
        return;
    std::string title = AfxLoadString(m_nIDResource);
    if (title.empty() && AfxGetApp())
        title = AfxGetApp()->m_pszAppName;
    // With FWS_ADDTOTITLE the active window's name follows, once, whether
    // that window is maximised or not.
    if (CMDIChildWnd* child = MDIGetActive(); child && (m_dwStyle & FWS_ADDTOTITLE)) {
        const std::string name = child->GetWindowText();
        if (!name.empty())
            title += " - " + name;
    }
    m_strTitle = title;
    window->setWindowTitle(AfxQt(title));
}

void CMDIFrameWnd::OnUpdateWindowCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(MDIGetActive() != nullptr);
}

void CMDIFrameWnd::OnWindowNew()
{
    CMDIChildWnd* active = MDIGetActive();
    CDocument* doc = active ? active->GetActiveDocument() : nullptr;
    if (!doc || !doc->GetDocTemplate())
        return;
    CMDIChildWnd* frame = doc->GetDocTemplate()->CreateNewFrame(doc);
    if (frame)
        doc->GetDocTemplate()->InitialUpdateFrame(frame, doc);
}

namespace {

// Cascaded windows lie one title bar (and frame) apart.
int cascadeStep(const QMdiSubWindow* sub)
{
    return std::max(sub->contentsMargins().top(), 8);
}

// How many cascade places there are before a window would have less than
// half the area in either direction; the places then start again at the
// top-left corner.
int cascadePlaces(QSize area, int step)
{
    return std::max(1, std::min(area.width(), area.height()) / 2 / step + 1);
}

std::vector<QMdiSubWindow*> arrangedWindows(QMdiArea* area, const QMdiSubWindow* except)
{
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::StackingOrder))
        if (sub != except && !sub->isMinimized() && !sub->isHidden())
            windows.push_back(sub);
    return windows;
}

}  // namespace

void CMDIFrameWnd::PlaceNewChild(QMdiSubWindow* sub, QSize content)
{
    PlaceChild(sub, NextCascadePlace(sub), content, false);
}

QPoint CMDIFrameWnd::NextCascadePlace(const QMdiSubWindow* sub) const
{
    if (!m_pMdiArea)
        return QPoint();
    const QSize area = m_pMdiArea->viewport()->size();
    const int step = cascadeStep(sub);
    const int place = static_cast<int>(arrangedWindows(m_pMdiArea, sub).size()) % cascadePlaces(area, step);
    return QPoint(place * step, place * step);
}

QSize CMDIFrameWnd::ContentRoom(const QMdiSubWindow* sub, QPoint at) const
{
    if (!m_pMdiArea)
        return QSize();
    const QMargins m = sub->contentsMargins();
    const QSize area = m_pMdiArea->viewport()->size();
    return (area - QSize(at.x() + m.left() + m.right(), at.y() + m.top() + m.bottom())).expandedTo(QSize(1, 1));
}

void CMDIFrameWnd::PlaceChild(QMdiSubWindow* sub, QPoint at, QSize content, bool mayMove)
{
    if (!m_pMdiArea || sub->isMaximized() || sub->isMinimized())
        return;
    const QSize area = m_pMdiArea->viewport()->size();
    const QMargins m = sub->contentsMargins();
    // Where the picture must scroll even with the whole area, its bar takes
    // room across: the window grows by it rather than needing the other bar too.
    const QSize most = mayMove ? area : (area - QSize(at.x(), at.y())).expandedTo(QSize(1, 1));
    QSize wanted = content + QSize(m.left() + m.right(), m.top() + m.bottom());
    if (auto* view = qobject_cast<QAbstractScrollArea*>(sub->widget())) {
        const bool wide = wanted.width() > most.width();
        if (wanted.height() > most.height())
            wanted.rwidth() += view->verticalScrollBar()->sizeHint().width();
        if (wide)
            wanted.rheight() += view->horizontalScrollBar()->sizeHint().height();
    }
    wanted = wanted.expandedTo(QSize(160, 120)).boundedTo(most);
    if (mayMove)
        at = QPoint(std::clamp(at.x(), 0, area.width() - wanted.width()),
                    std::clamp(at.y(), 0, area.height() - wanted.height()));
    const QSize room = (area - QSize(at.x(), at.y())).expandedTo(QSize(1, 1));
    if (auto* child = dynamic_cast<CChildWindowWidget*>(sub))
        child->place(QRect(at, wanted.boundedTo(room)));
    else
        sub->setGeometry(QRect(at, wanted.boundedTo(room)));
}

void CMDIFrameWnd::OnWindowCascade()
{
    // Back to front, each one place further; all of one size, so that the
    // front window reaches the area's bottom-right corner.
    const std::vector<QMdiSubWindow*> windows = arrangedWindows(m_pMdiArea, nullptr);
    if (windows.empty())
        return;
    const QSize area = m_pMdiArea->viewport()->size();
    const int step = cascadeStep(windows.front());
    const int places = cascadePlaces(area, step);
    const int used = std::min(static_cast<int>(windows.size()), places);
    const QSize size = (area - QSize((used - 1) * step, (used - 1) * step)).expandedTo(QSize(1, 1));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const int place = static_cast<int>(i) % places;
        if (windows[i]->isMaximized())
            windows[i]->showNormal();
        windows[i]->setGeometry(QRect(QPoint(place * step, place * step), size));
    }
    if (QMdiSubWindow* active = m_pMdiArea->activeSubWindow())
        active->raise();
}

void CMDIFrameWnd::OnWindowTile()
{
    m_pMdiArea->tileSubWindows();
}

void CMDIFrameWnd::OnWindowArrange()
{
    // Minimised windows line up along the bottom edge.
    int x = 0;
    const int bottom = m_pMdiArea->viewport()->height();
    for (QMdiSubWindow* sub : m_pMdiArea->subWindowList()) {
        if (!sub->isMinimized())
            continue;
        sub->move(x, bottom - sub->height());
        x += sub->width();
        // An icon is never hidden behind a normal window.
        sub->raise();
    }
}

BOOL CMDIFrameWnd::CloseMainWindow()
{
    CWinApp* app = AfxGetApp();
    if (app && !app->SaveAllModified())
        return FALSE;
    if (app)
        app->CloseAllDocuments();
    if (app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
    return TRUE;
}

// ---------------------------------------------------------------------------
// The main window's widget

CMainWindowWidget::CMainWindowWidget(CMDIFrameWnd* frame) : m_frame(frame)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void CMainWindowWidget::closeEvent(QCloseEvent* event)
{
    if (m_frame->CloseMainWindow())
        event->accept();
    else
        event->ignore();
}

void CMainWindowWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainWindowWidget::dropEvent(QDropEvent* event)
{
    // Dropped files open as if chosen in the open dialog.
    event->acceptProposedAction();
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile() && AfxGetApp())
            AfxCallReporting([&] { AfxGetApp()->OpenDocumentFile(url.toLocalFile().toStdString().c_str()); });
}

bool CMainWindowWidget::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // Fly-by prompts go to the message pane; an empty tip brings back the
        // idle prompt.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (tip.isEmpty())
            m_frame->ShowIdleMessage();
        else if (!m_frame->IsInContextHelpMode())
            m_frame->SetMessageText(AfxStd(tip));
        return true;
    }
    return QMainWindow::event(event);
}
