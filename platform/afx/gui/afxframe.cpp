#include "afxwidgets.h"
#include "winkeys.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

#include <algorithm>

QString AfxQt(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string AfxStd(const QString& text)
{
    return text.toStdString();
}

std::string AfxAbbreviatePath(const std::string& path, std::size_t maxLength)
{
    const QString full = AfxQt(path);
    if (static_cast<std::size_t>(full.size()) <= maxLength)
        return path;
    const QStringList parts = full.split(QLatin1Char('/'));
    QString tail = parts.back();
    for (qsizetype i = parts.size() - 2; i > 0; --i) {
        const QString longer = parts[i] + "/" + tail;
        if (static_cast<std::size_t>(longer.size()) + 4 > maxLength)
            break;
        tail = longer;
    }
    return AfxStd(QString::fromUtf8("…/") + tail);
}

std::map<UINT, std::function<QImage()>>& AfxBitmaps()
{
    static std::map<UINT, std::function<QImage()>> bitmaps;
    return bitmaps;
}

std::map<UINT, std::function<QImage()>>& AfxIcons()
{
    static std::map<UINT, std::function<QImage()>> icons;
    return icons;
}

namespace {

const char* const windowProperty = "afxWindow";

QIcon iconOf(UINT nID)
{
    const auto it = AfxIcons().find(nID);
    return it == AfxIcons().end() ? QIcon() : QIcon(QPixmap::fromImage(it->second()));
}

// The status prompt and tooltip of a command: before and after the line feed.
std::string promptOf(UINT nID)
{
    return AfxExtractSubString(AfxLoadString(nID), 0);
}

std::string tipOf(UINT nID)
{
    return AfxExtractSubString(AfxLoadString(nID), 1);
}

// Enables and checks a QAction from the command's update.
class CActionCmdUI : public CCmdUI {
public:
    CActionCmdUI(UINT nID, QAction* action) : CCmdUI(nID), m_action(action) {}
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        m_action->setEnabled(bOn != 0);
    }
    void SetCheck(int nCheck) override
    {
        CCmdUI::SetCheck(nCheck);
        m_action->setCheckable(true);
        m_action->setChecked(nCheck != 0);
    }

private:
    QAction* m_action;
};

} // namespace

// ---------------------------------------------------------------------------
// CWnd

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::~CWnd()
{
    if (m_pWidget) {
        m_pWidget->setProperty(windowProperty, QVariant());
        delete m_pWidget.data();
    }
}

void CWnd::Attach(QWidget* widget)
{
    m_pWidget = widget;
    widget->setProperty(windowProperty, QVariant::fromValue(static_cast<void*>(this)));
}

CWnd* CWnd::FromWidget(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        const QVariant v = widget->property(windowProperty);
        if (v.isValid())
            return static_cast<CWnd*>(v.value<void*>());
    }
    return nullptr;
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (!m_pWidget)
        return FALSE;
    const bool wasVisible = m_pWidget->isVisible();
    switch (nCmdShow) {
    case SW_HIDE: m_pWidget->hide(); break;
    case SW_SHOWMAXIMIZED: m_pWidget->showMaximized(); break;
    default: m_pWidget->show(); break;
    }
    return wasVisible;
}

void CWnd::UpdateWindow()
{
    if (m_pWidget)
        m_pWidget->repaint();
}

void CWnd::SetWindowText(const std::string& text)
{
    if (m_pWidget)
        m_pWidget->setWindowTitle(AfxQt(text));
}

std::string CWnd::GetWindowText() const
{
    return m_pWidget ? AfxStd(m_pWidget->windowTitle()) : std::string();
}

void CWnd::DragAcceptFiles(BOOL bAccept)
{
    if (m_pWidget)
        m_pWidget->setAcceptDrops(bAccept != 0);
}

void CWnd::GetClientRect(CRect* rect) const
{
    *rect = CRect{};
    if (m_pWidget) {
        rect->right = m_pWidget->width();
        rect->bottom = m_pWidget->height();
    }
}

CFrameWnd* CWnd::GetParentFrame() const
{
    if (!m_pWidget)
        return nullptr;
    for (QWidget* w = m_pWidget->parentWidget(); w; w = w->parentWidget())
        if (CWnd* wnd = FromWidget(w); wnd && wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(wnd);
    return nullptr;
}

// ---------------------------------------------------------------------------
// CFrameWnd

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
    ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

CDocument* CFrameWnd::GetActiveDocument() const
{
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI, bool bProbe)
{
    if (CView* view = GetActiveView(); view && view->OnCmdMsg(nID, nCode, pCmdUI, bProbe))
        return TRUE;
    return RouteToSelfAndApp(nID, nCode, pCmdUI, bProbe);
}

BOOL CFrameWnd::RouteToSelfAndApp(UINT nID, int nCode, CCmdUI* pCmdUI, bool bProbe)
{
    if (DispatchOwnMap(nID, nCode, pCmdUI, bProbe))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pCmdUI, bProbe);
}

void CFrameWnd::OnHelp()
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (main && main->IsInContextHelpMode()) {
        main->SetContextHelpMode(false);
        return;
    }
    // F1 opens the help at the topic of the active document type, or the
    // contents without a document.
    UINT topic = 0;
    if (main)
        if (CMDIChildWnd* child = main->MDIGetActive())
            topic = child->GetMenuResourceId();
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(topic);
}

void CFrameWnd::OnContextHelp()
{
    if (auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd()))
        main->SetContextHelpMode(true);
}

void CFrameWnd::OnHelpFinder()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(0);
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(this);
    if (!main) {
        pCmdUI->Enable(FALSE);
        return;
    }
    for (CControlBar* bar : main->m_bars) {
        if (bar->GetSafeHwnd() && bar->GetSafeHwnd()->objectName() == QString::number(pCmdUI->m_nID)) {
            pCmdUI->Enable(TRUE);
            pCmdUI->SetCheck(bar->IsVisible() ? 1 : 0);
            return;
        }
    }
    pCmdUI->Enable(FALSE);
}

void CFrameWnd::OnBarCheck(UINT nID)
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(this);
    if (!main)
        return;
    for (CControlBar* bar : main->m_bars)
        if (bar->GetSafeHwnd() && bar->GetSafeHwnd()->objectName() == QString::number(nID))
            main->ShowControlBar(bar, !bar->IsVisible());
}

// ---------------------------------------------------------------------------
// CControlBar, CToolBar, CStatusBar

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

CControlBar::~CControlBar()
{
    if (m_pOwnerFrame)
        std::erase(m_pOwnerFrame->m_bars, this);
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

void CControlBar::AttachToFrame(CMDIFrameWnd* frame, QWidget* bar, DWORD dwStyle, UINT nID)
{
    // The bar's id names its widget, so the view commands find their bar.
    bar->setObjectName(QString::number(nID));
    Attach(bar);
    m_dwStyle = dwStyle;
    frame->m_bars.push_back(this);
    m_pOwnerFrame = frame;
    if (!(dwStyle & WS_VISIBLE))
        bar->hide();
}

BOOL CToolBar::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(pParent);
    if (!main)
        return FALSE;
    auto* bar = new QToolBar(main->GetMainWindow());
    main->GetMainWindow()->addToolBar((dwStyle & CBRS_ALIGN_BOTTOM) ? Qt::BottomToolBarArea : Qt::TopToolBarArea, bar);
    AttachToFrame(main, bar, dwStyle, nID);
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    auto* bar = GetToolBar();
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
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
        QAction* action = main->ActionFor(id, tipOf(id));
        action->setIcon(QIcon(QPixmap::fromImage(strip.copy(image * res.buttonWidth, 0, res.buttonWidth, res.buttonHeight))));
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
        default: continue;
        }
        const bool on = (GetKeyState(key) & 1) != 0;
        m_panes[i]->setText(on ? AfxQt(AfxLoadString(m_indicators[i])) : QString());
    }
}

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
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;
CMDIFrameWnd::~CMDIFrameWnd()
{
    // The widgets outlive this object by a moment: they must not call back.
    if (m_pMdiArea)
        QObject::disconnect(m_pMdiArea, nullptr, nullptr, nullptr);
    for (CControlBar* bar : m_bars)
        bar->m_pOwnerFrame = nullptr;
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
    auto* window = new CMainWindowWidget(this);
    Attach(window);
    m_pMdiArea = new QMdiArea(window);
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    window->setCentralWidget(m_pMdiArea);
    QObject::connect(m_pMdiArea, &QMdiArea::subWindowActivated, window,
                     [this](QMdiSubWindow* sub) { OnSubWindowActivated(sub); });
    window->setWindowIcon(iconOf(nIDResource));
    window->resize(1000, 720);
    if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd)
        app->m_pMainWnd = this;
    BuildMenuBar(nIDResource);
    ApplyAccelerators(nIDResource);
    if (OnCreate() == -1) {
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
            app->m_pMainWnd = nullptr;
        return FALSE;
    }
    OnUpdateFrameTitle();
    ShowIdleMessage();
    return TRUE;
}

QAction* CMDIFrameWnd::ActionFor(UINT nID, const std::string& text)
{
    if (auto it = m_actions.find(nID); it != m_actions.end())
        return it->second;
    auto* action = new QAction(AfxQt(text), m_pWidget);
    action->setData(nID);
    action->setStatusTip(AfxQt(promptOf(nID)));
    action->setToolTip(AfxQt(tipOf(nID)));
    QObject::connect(action, &QAction::triggered, m_pWidget, [this, nID]() {
        if (m_bHelpMode)
            HandleContextHelp(nID);
        else
            SendCommand(nID);
    });
    QObject::connect(action, &QAction::hovered, m_pWidget, [this, nID]() {
        const std::string prompt = promptOf(nID);
        if (!prompt.empty() && !m_bHelpMode)
            SetMessageText(prompt);
    });
    m_actions[nID] = action;
    return action;
}

void CMDIFrameWnd::AddMenuItems(QMenu* menu, const std::vector<MenuItemResource>& items)
{
    for (const MenuItemResource& item : items) {
        if (item.separator) {
            menu->addSeparator();
        } else if (!item.items.empty()) {
            QMenu* sub = menu->addMenu(AfxQt(item.text));
            AddMenuItems(sub, item.items);
        } else if (item.id == ID_FILE_MRU_FILE1) {
            // The recent-file list replaces its placeholder.
            const std::vector<std::string> files = AfxGetApp() ? AfxGetApp()->GetRecentFiles() : std::vector<std::string>{};
            if (files.empty()) {
                auto* placeholder = menu->addAction(AfxQt(item.text));
                placeholder->setEnabled(false);
            }
            for (std::size_t i = 0; i < files.size(); ++i) {
                auto* action = new QAction(QString("&%1 %2").arg(i + 1).arg(AfxQt(AfxAbbreviatePath(files[i]))), menu);
                const UINT id = ID_FILE_MRU_FILE1 + static_cast<UINT>(i);
                action->setData(id);
                action->setStatusTip(AfxQt(promptOf(id)));
                QObject::connect(action, &QAction::triggered, menu, [this, id]() { SendCommand(id); });
                menu->addAction(action);
            }
        } else {
            QAction* action = ActionFor(item.id, item.text);
            action->setText(AfxQt(item.text));
            menu->addAction(action);
        }
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu]() { UpdateMenuState(menu); });
}

void CMDIFrameWnd::UpdateMenuState(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->menu() || !action->data().isValid())
            continue;
        CActionCmdUI ui(action->data().toUInt(), action);
        ui.DoUpdate(this, TRUE);
    }
}

void CMDIFrameWnd::BuildMenuBar(UINT nIDResource)
{
    QMainWindow* window = GetMainWindow();
    const auto it = AfxResources().menus.find(nIDResource);
    if (!window || it == AfxResources().menus.end())
        return;
    auto* bar = new QMenuBar(window);
    for (const MenuItemResource& top : it->second) {
        QMenu* menu = bar->addMenu(AfxQt(top.text));
        AddMenuItems(menu, top.items);
        if (top.text == "&Fenster") {
            // The open windows follow the window commands.
            QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu]() {
                for (QAction* a : menu->actions())
                    if (a->property("afxWindowList").toBool())
                        delete a;
                const auto windows = m_pMdiArea->subWindowList();
                if (!windows.isEmpty())
                    menu->addSeparator()->setProperty("afxWindowList", true);
                int n = 1;
                for (QMdiSubWindow* sub : windows) {
                    auto* a = menu->addAction(QString("&%1 %2").arg(n++).arg(sub->windowTitle()));
                    a->setProperty("afxWindowList", true);
                    a->setCheckable(true);
                    a->setChecked(sub == m_pMdiArea->activeSubWindow());
                    QObject::connect(a, &QAction::triggered, m_pMdiArea, [this, sub]() { m_pMdiArea->setActiveSubWindow(sub); });
                }
            });
        }
    }
    window->setMenuBar(bar);
    m_nMenuShown = nIDResource;
}

QMenuBar* CMDIFrameWnd::GetMenuBar() const
{
    return GetMainWindow() ? GetMainWindow()->menuBar() : nullptr;
}

void CMDIFrameWnd::ApplyAccelerators(UINT nIDResource)
{
    const auto it = AfxResources().accelerators.find(nIDResource);
    if (it == AfxResources().accelerators.end())
        return;
    for (const AcceleratorResource& accel : it->second) {
        int key = 0;
        if (accel.key >= 'A' && accel.key <= 'Z')
            key = Qt::Key_A + static_cast<int>(accel.key - 'A');
        else if (accel.key >= VK_F1 && accel.key < VK_F1 + 12)
            key = Qt::Key_F1 + static_cast<int>(accel.key - VK_F1);
        if (accel.control)
            key |= Qt::ControlModifier;
        if (accel.shift)
            key |= Qt::ShiftModifier;
        // A shortcut of its own, not the menu item's: the menu texts show keys
        // that are deliberately not in the table.
        auto* action = new QAction(m_pWidget);
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::ApplicationShortcut);
        const UINT command = accel.command;
        QObject::connect(action, &QAction::triggered, m_pWidget, [this, command]() { SendCommand(command); });
        m_pWidget->addAction(action);
        m_accelerators.push_back(action);
    }
}

BOOL CMDIFrameWnd::SendCommand(UINT nID)
{
    CCmdUI state(nID);
    state.DoUpdate(this, TRUE);
    if (!state.m_bEnabled)
        return FALSE;
    BOOL ran = FALSE;
    AfxCallReporting([&] { ran = OnCmdMsg(nID, CN_COMMAND, nullptr); });
    if (m_pWidget)
        OnIdleUpdateCmdUI();
    return ran;
}

void CMDIFrameWnd::OnIdleUpdateCmdUI()
{
    for (CControlBar* bar : m_bars) {
        auto* toolBar = dynamic_cast<CToolBar*>(bar);
        if (!toolBar)
            continue;
        for (QAction* action : toolBar->GetButtons()) {
            if (!action)
                continue;
            CActionCmdUI ui(action->data().toUInt(), action);
            ui.DoUpdate(this, TRUE);
        }
    }
    for (CControlBar* bar : m_bars)
        if (auto* status = dynamic_cast<CStatusBar*>(bar))
            status->UpdateIndicators();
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
    if (QWidget* w = pBar->GetSafeHwnd())
        w->setVisible(bShow != 0);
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

void CMDIFrameWnd::SetContextHelpMode(bool on)
{
    if (on == m_bHelpMode)
        return;
    m_bHelpMode = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    else
        QApplication::restoreOverrideCursor();
    ShowIdleMessage();
}

void CMDIFrameWnd::HandleContextHelp(UINT nID)
{
    SetContextHelpMode(false);
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(nID);
}

void CMDIFrameWnd::OnSubWindowActivated(QMdiSubWindow*)
{
    CMDIChildWnd* active = MDIGetActive();
    if (active)
        m_pLastActive = active;
    OnUpdateFrameMenu();
    OnUpdateFrameTitle();
    OnIdleUpdateCmdUI();
}

void CMDIFrameWnd::OnUpdateFrameMenu()
{
    CMDIChildWnd* active = MDIGetActive();
    const UINT wanted = active ? active->GetMenuResourceId() : m_nIDResource;
    if (wanted != m_nMenuShown)
        BuildMenuBar(wanted);
}

void CMDIFrameWnd::OnUpdateFrameTitle()
{
    QMainWindow* window = GetMainWindow();
    if (!window)
        return;
    std::string title = AfxLoadString(m_nIDResource);
    if (title.empty() && AfxGetApp())
        title = AfxGetApp()->m_pszAppName;
    if (CMDIChildWnd* child = MDIGetActive()) {
        if (child->GetSubWindow() && child->GetSubWindow()->isMaximized())
            title += " - " + child->GetWindowText();
    }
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

void CMDIFrameWnd::OnWindowCascade()
{
    m_pMdiArea->cascadeSubWindows();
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
// CMDIChildWnd

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

QMdiSubWindow* CMDIChildWnd::GetSubWindow() const
{
    return qobject_cast<QMdiSubWindow*>(m_pWidget.data());
}

BOOL CMDIChildWnd::Create(CMDIFrameWnd* pParent, CView* pView, UINT nIDResource, CDocument* pDoc)
{
    CREATESTRUCT cs{};
    if (!pParent || !PreCreateWindow(cs))
        return FALSE;
    m_pMDIFrame = pParent;
    m_nIDResource = nIDResource;
    m_pDocument = pDoc;
    auto* sub = new CChildWindowWidget(this);
    Attach(sub);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWindowIcon(iconOf(nIDResource));
    pView->AttachDocument(pDoc, this);
    sub->setWidget(pView->GetSafeHwnd());
    pParent->GetMdiArea()->addSubWindow(sub);
    m_pActiveView = pView;
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub, [this]() {
        if (m_pMDIFrame)
            m_pMDIFrame->OnUpdateFrameTitle();
    });
    return TRUE;
}

void CMDIChildWnd::MDIActivate()
{
    if (m_pMDIFrame && GetSubWindow()) {
        m_pMDIFrame->GetMdiArea()->setActiveSubWindow(GetSubWindow());
        m_pMDIFrame->OnSubWindowActivated(GetSubWindow());
    }
}

void CMDIChildWnd::OnUpdateFrameTitle()
{
    if (!m_pDocument)
        return;
    // Windows of one document are numbered when there are several.
    std::vector<CMDIChildWnd*> siblings;
    for (CMDIChildWnd* frame : m_pMDIFrame->GetChildFrames())
        if (frame->m_pDocument == m_pDocument)
            siblings.push_back(frame);
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        std::string title = m_pDocument->GetTitle();
        if (siblings.size() > 1)
            title += ":" + std::to_string(i + 1);
        siblings[i]->SetWindowText(title);
    }
    m_pMDIFrame->OnUpdateFrameTitle();
}

void CMDIChildWnd::CloseFrame()
{
    if (!m_pDocument)
        return;
    int windows = 0;
    for (CMDIChildWnd* frame : m_pMDIFrame->GetChildFrames())
        windows += frame->m_pDocument == m_pDocument;
    if (windows <= 1) {
        if (!m_pDocument->SaveModified())
            return;
        m_pDocument->OnCloseDocument();
        return;
    }
    DestroyWindow();
}

void CMDIChildWnd::DestroyWindow()
{
    CMDIFrameWnd* main = m_pMDIFrame;
    if (m_pActiveView) {
        m_pActiveView->OnDestroy();
        m_pActiveView->Detach();
    }
    CView* view = m_pActiveView;
    m_pActiveView = nullptr;
    if (QMdiSubWindow* sub = GetSubWindow()) {
        main->GetMdiArea()->removeSubWindow(sub);
        sub->setWidget(nullptr);
    }
    delete view;
    if (main && main->m_pLastActive == this)
        main->m_pLastActive = nullptr;
    CDocument* doc = m_pDocument;
    m_pDocument = nullptr;
    delete this;
    if (main) {
        main->OnUpdateFrameMenu();
        main->OnUpdateFrameTitle();
        main->OnIdleUpdateCmdUI();
        if (doc)
            for (CMDIChildWnd* frame : main->GetChildFrames())
                if (frame->m_pDocument == doc) {
                    frame->OnUpdateFrameTitle();
                    break;
                }
    }
}

// ---------------------------------------------------------------------------
// The widgets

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

CChildWindowWidget::CChildWindowWidget(CMDIChildWnd* frame) : m_frame(frame) {}

void CChildWindowWidget::closeEvent(QCloseEvent* event)
{
    // The frame decides and destroys itself; Qt must not close it again.
    event->ignore();
    m_frame->CloseFrame();
}
