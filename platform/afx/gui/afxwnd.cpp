#include "afxbars.h"
#include "afxwidgets.h"

#include <QBackingStore>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QWindow>

QString AfxQt(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string AfxStd(const QString& text)
{
    return text.toStdString();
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

QIcon AfxIconOf(UINT nID)
{
    const auto it = AfxIcons().find(nID);
    return it == AfxIcons().end() ? QIcon() : QIcon(QPixmap::fromImage(it->second()));
}

std::string AfxPromptOf(UINT nID)
{
    return AfxExtractSubString(AfxLoadString(nID), 0);
}

std::string AfxTipOf(UINT nID)
{
    return AfxExtractSubString(AfxLoadString(nID), 1);
}

namespace {

const char* const kWindowProperty = "afxWindow";

}  // namespace

// ---------------------------------------------------------------------------
// CWnd

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::~CWnd()
{
    if (m_pWidget) {
        m_pWidget->setProperty(kWindowProperty, QVariant());
        delete m_pWidget.data();
    }
}

void CWnd::Attach(QWidget* widget)
{
    m_pWidget = widget;
    widget->setProperty(kWindowProperty, QVariant::fromValue(static_cast<void*>(this)));
}

void CWnd::ReleaseWidgetLater()
{
    if (QWidget* widget = m_pWidget.data()) {
        widget->setProperty(kWindowProperty, QVariant());
        widget->hide();
        widget->deleteLater();
    }
    m_pWidget = nullptr;
}

CWnd* CWnd::FromWidget(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        const QVariant v = widget->property(kWindowProperty);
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

namespace {

// A window just shown waits for the window manager before its first paint.
// Its backing store is made and written once meanwhile, so that the first
// paint does not also pay for the store's memory, page by page.
void prepareBackingStore(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    QBackingStore* store = window->backingStore();
    if (!handle || handle->isExposed() || !store)
        return;
    const QRect all(QPoint(), window->size());
    store->resize(all.size());
    store->beginPaint(all);
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        painter.fillRect(all, window->palette().window());
    }
    store->endPaint();
}

}  // namespace

void CWnd::UpdateWindow()
{
    if (!m_pWidget)
        return;
    m_pWidget->repaint();
    if (m_pWidget->isWindow() && m_pWidget->isVisible())
        prepareBackingStore(m_pWidget);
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
    auto* main = AfxGetMDIFrame();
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
    if (auto* main = AfxGetMDIFrame())
        main->SetContextHelpMode(true);
}

void CFrameWnd::OnHelpFinder()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(0);
}
