#include "afxwidgets.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QResizeEvent>
#include <QTimer>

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
    sub->setWindowIcon(AfxIconOf(nIDResource));
    // The system menu shows Strg+F4 beside its close item; the key itself is
    // the main window's, for whichever document window is active, and two
    // owners of one key would each leave it to the other.
    if (QMenu* menu = sub->systemMenu())
        for (QAction* action : menu->actions())
            if (action->shortcuts().contains(QKeySequence(Qt::ControlModifier | Qt::Key_F4)))
                action->setShortcutContext(Qt::WidgetShortcut);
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

void CMDIChildWnd::AttachDocument(CDocument* pDoc, UINT nIDResource)
{
    m_nIDResource = nIDResource;
    m_pDocument = pDoc;
    if (QMdiSubWindow* sub = GetSubWindow())
        sub->setWindowIcon(AfxIconOf(nIDResource));
    if (m_pActiveView) {
        m_pActiveView->Detach();
        m_pActiveView->AttachDocument(pDoc, this);
    }
}

void CMDIChildWnd::MDIActivate()
{
    if (m_pMDIFrame && GetSubWindow()) {
        m_pMDIFrame->GetMdiArea()->setActiveSubWindow(GetSubWindow());
        m_pMDIFrame->OnActiveChildChanged();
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

void CMDIChildWnd::PlaceFittingView()
{
    // A new window is as large as its picture, within the window area, at
    // the next cascade place. It is placed again once the frame has its own
    // size, which it may not have yet when the file comes from the command
    // line; only then is the room known that the view may fit itself to.
    QMdiSubWindow* sub = GetSubWindow();
    auto* scroll = dynamic_cast<CScrollView*>(GetActiveView());
    CMDIFrameWnd* main = m_pMDIFrame;
    if (!m_bFitToView || !sub || !scroll || !main)
        return;
    m_bFitToView = false;
    // The view may be gone by the second time: its widget then knows no view.
    const auto place = [main, sub]() {
        auto* widget = dynamic_cast<CViewWidget*>(sub->widget());
        auto* view = widget ? dynamic_cast<CScrollView*>(widget->view()) : nullptr;
        if (!view)
            return;
        const QPoint at = main->NextCascadePlace(sub);
        if (main->GetMainWindow() && main->GetMainWindow()->isVisible()) {
            const QSize room = main->ContentRoom(sub, at);
            view->OnFitRoom(CSize(room.width(), room.height()));
        }
        main->PlaceChild(sub, at, QSize(view->GetTotalSize().cx, view->GetTotalSize().cy), false);
    };
    place();
    QTimer::singleShot(0, sub, [main, place]() {
        if (AfxGetMDIFrame() == main)
            place();
    });
}

BOOL CMDIChildWnd::FollowsView() const
{
    const auto* sub = dynamic_cast<const CChildWindowWidget*>(GetSubWindow());
    return sub && !sub->isMaximized() && !sub->isMinimized() && !sub->isSizedElsewhere();
}

void CMDIChildWnd::FitToView()
{
    QMdiSubWindow* sub = GetSubWindow();
    auto* scroll = dynamic_cast<CScrollView*>(GetActiveView());
    if (!sub || !scroll || !m_pMDIFrame || !FollowsView())
        return;
    m_pMDIFrame->PlaceChild(sub, sub->pos(), QSize(scroll->GetTotalSize().cx, scroll->GetTotalSize().cy), true);
}

CSize CMDIChildWnd::GetViewRoom() const
{
    QMdiSubWindow* sub = GetSubWindow();
    if (!sub || !m_pMDIFrame)
        return CSize();
    const QSize room = m_pMDIFrame->ContentRoom(sub, sub->pos());
    return CSize(room.width(), room.height());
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
    if (QMdiSubWindow* sub = GetSubWindow())
        main->GetMdiArea()->removeSubWindow(sub);
    delete view;
    CDocument* doc = m_pDocument;
    m_pDocument = nullptr;
    delete this;
    if (main) {
        main->OnActiveChildChanged();
        if (doc)
            for (CMDIChildWnd* frame : main->GetChildFrames())
                if (frame->m_pDocument == doc) {
                    frame->OnUpdateFrameTitle();
                    break;
                }
    }
}

CMDIChildWnd::~CMDIChildWnd()
{
    // The window may be closing from inside its own event (its close box,
    // its system menu): its widget goes once that event has returned.
    if (auto* widget = dynamic_cast<CChildWindowWidget*>(GetSafeHwnd()))
        widget->forgetFrame();
    ReleaseWidgetLater();
}

// ---------------------------------------------------------------------------
// The document window's widget

CChildWindowWidget::CChildWindowWidget(CMDIChildWnd* frame) : m_frame(frame) {}

void CChildWindowWidget::place(const QRect& geometry)
{
    m_placing = true;
    setGeometry(geometry);
    m_placing = false;
    m_placedSize = geometry.size();
    m_sizedElsewhere = false;
}

void CChildWindowWidget::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    // Qt's own sizes before the first placement, and the way back from
    // maximised or minimised to the placed size, are nobody's choice.
    if (!m_placing && m_placedSize.isValid() && !isMaximized() && !isMinimized() && event->size() != m_placedSize)
        m_sizedElsewhere = true;
}

void CChildWindowWidget::closeEvent(QCloseEvent* event)
{
    // The frame decides and destroys itself; Qt must not close it again.
    event->ignore();
    if (m_frame)
        m_frame->CloseFrame();
}
