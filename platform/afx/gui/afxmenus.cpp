// The main frame's menus, accelerators and command updates.
#include "afxwidgets.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>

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

namespace {

// Menus whose greyed items can be highlighted, as the platform's are: the
// mouse or the arrow keys resting on one show its prompt.
class CMenuStyle : public QProxyStyle {
public:
    explicit CMenuStyle(const QString& base) : QProxyStyle(base) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void CMDIFrameWnd::StyleMenu(QMenu* menu)
{
    if (!m_pMenuStyle) {
        m_pMenuStyle = new CMenuStyle(QApplication::style()->name());
        m_pMenuStyle->setParent(m_pWidget);
    }
    menu->setStyle(m_pMenuStyle);
}

QAction* CMDIFrameWnd::ActionFor(UINT nID, const std::string& text)
{
    if (auto it = m_actions.find(nID); it != m_actions.end())
        return it->second;
    auto* action = new QAction(AfxQt(text), m_pWidget);
    action->setData(nID);
    action->setStatusTip(AfxQt(AfxPromptOf(nID)));
    action->setToolTip(AfxQt(AfxTipOf(nID)));
    QObject::connect(action, &QAction::triggered, m_pWidget, [this, nID]() {
        if (m_bHelpMode)
            HandleContextHelp(nID);
        else
            SendCommand(nID);
    });
    QObject::connect(action, &QAction::hovered, m_pWidget, [this, nID]() {
        const std::string prompt = AfxPromptOf(nID);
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
            StyleMenu(sub);
            AddMenuItems(sub, item.items);
        } else if (item.id == ID_FILE_MRU_FILE1) {
            AddRecentFileItems(menu, AfxQt(item.text), nullptr);
        } else {
            QAction* action = ActionFor(item.id, item.text);
            action->setText(AfxQt(item.text));
            menu->addAction(action);
        }
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu]() { UpdateMenuState(menu); });
}

namespace {

// Marks the recent-file list's items with the placeholder's text.
const char* const kRecentFileItem = "afxRecentFile";

}  // namespace

void CMDIFrameWnd::AddRecentFileItems(QMenu* menu, const QString& placeholder, QAction* before)
{
    // The recent-file list replaces its placeholder.
    const std::vector<std::string> files = AfxGetApp() ? AfxGetApp()->GetRecentFiles() : std::vector<std::string>{};
    if (files.empty()) {
        auto* item = new QAction(placeholder, menu);
        item->setEnabled(false);
        item->setProperty(kRecentFileItem, placeholder);
        menu->insertAction(before, item);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto* action = new QAction(QString("&%1 %2").arg(i + 1).arg(AfxQt(AfxAbbreviatePath(files[i]))), menu);
        const UINT id = ID_FILE_MRU_FILE1 + static_cast<UINT>(i);
        action->setData(id);
        action->setStatusTip(AfxQt(AfxPromptOf(id)));
        action->setProperty(kRecentFileItem, placeholder);
        QObject::connect(action, &QAction::triggered, menu, [this, id]() { SendCommand(id); });
        menu->insertAction(before, action);
    }
}

void CMDIFrameWnd::UpdateRecentFileMenu()
{
    QMenuBar* bar = GetMenuBar();
    if (!bar)
        return;
    std::vector<QMenu*> menus;
    for (QAction* top : bar->actions())
        if (top->menu())
            menus.push_back(top->menu());
    for (std::size_t m = 0; m < menus.size(); ++m) {
        const QList<QAction*> actions = menus[m]->actions();
        std::vector<QAction*> old;
        QAction* after = nullptr;
        for (QAction* action : actions) {
            if (action->menu())
                menus.push_back(action->menu());
            if (action->property(kRecentFileItem).isValid())
                old.push_back(action);
            else if (!old.empty() && !after)
                after = action;
        }
        if (old.empty())
            continue;
        const QString placeholder = old.front()->property(kRecentFileItem).toString();
        for (QAction* action : old)
            delete action;
        AddRecentFileItems(menus[m], placeholder, after);
    }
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

namespace {

bool isWindowCommand(UINT nID)
{
    return nID >= ID_WINDOW_NEW && nID <= ID_WINDOW_SPLIT;
}

// The Window menu is the last popup, counted from the right, that holds a
// window command; the menu without documents has none.
const MenuItemResource* windowMenuOf(const std::vector<MenuItemResource>& menuBar)
{
    for (auto top = menuBar.rbegin(); top != menuBar.rend(); ++top)
        for (const MenuItemResource& item : top->items)
            if (isWindowCommand(item.id))
                return &*top;
    return nullptr;
}

}  // namespace

void CMDIFrameWnd::BuildMenuBar(UINT nIDResource)
{
    QMainWindow* window = GetMainWindow();
    const auto it = AfxResources().menus.find(nIDResource);
    if (!window || it == AfxResources().menus.end())
        return;
    auto* bar = new QMenuBar(window);
    const MenuItemResource* windowMenu = windowMenuOf(it->second);
    for (const MenuItemResource& top : it->second) {
        QMenu* menu = bar->addMenu(AfxQt(top.text));
        StyleMenu(menu);
        AddMenuItems(menu, top.items);
        if (&top == windowMenu)
            AddWindowList(menu);
    }
    window->setMenuBar(bar);
    m_nMenuShown = nIDResource;
}

void CMDIFrameWnd::AddWindowList(QMenu* menu)
{
    // The open windows follow the window commands, listed anew each time the
    // menu opens.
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
            a->setStatusTip(AfxQt(AfxPromptOf(AFX_IDS_MDICHILD)));
            QObject::connect(a, &QAction::hovered, menu, [this]() {
                if (!m_bHelpMode)
                    SetMessageText(AfxPromptOf(AFX_IDS_MDICHILD));
            });
            // Only the active window has a mark; the others show none, not
            // an empty box.
            if (sub == m_pMdiArea->activeSubWindow()) {
                a->setCheckable(true);
                a->setChecked(true);
            }
            QObject::connect(a, &QAction::triggered, m_pMdiArea,
                             [this, sub]() { m_pMdiArea->setActiveSubWindow(sub); });
        }
    });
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
        // The key and, for the key that carries + and =, the other character.
        std::vector<int> keys;
        if (accel.key >= 'A' && accel.key <= 'Z')
            keys = {Qt::Key_A + static_cast<int>(accel.key - 'A')};
        else if (accel.key >= '0' && accel.key <= '9')
            keys = {Qt::Key_0 + static_cast<int>(accel.key - '0')};
        else if (accel.key >= VK_F1 && accel.key < VK_F1 + 12)
            keys = {Qt::Key_F1 + static_cast<int>(accel.key - VK_F1)};
        else if (accel.key == VK_OEM_PLUS)
            keys = {Qt::Key_Plus, Qt::Key_Equal};
        else if (accel.key == VK_OEM_MINUS)
            keys = {Qt::Key_Minus};
        else if (accel.key == VK_ADD)
            keys = {(Qt::KeypadModifier | Qt::Key_Plus).toCombined()};
        else if (accel.key == VK_SUBTRACT)
            keys = {(Qt::KeypadModifier | Qt::Key_Minus).toCombined()};
        for (int key : keys) {
            if (accel.control)
                key |= Qt::ControlModifier;
            if (accel.shift)
                key |= Qt::ShiftModifier;
            if (accel.alt)
                key |= Qt::AltModifier;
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

void CMDIFrameWnd::OnUpdateFrameMenu()
{
    CMDIChildWnd* active = MDIGetActive();
    const UINT wanted = active ? active->GetMenuResourceId() : m_nIDResource;
    if (wanted != m_nMenuShown)
        BuildMenuBar(wanted);
}
