#include "afxwidgets.h"

#include "afxres.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

// ---------------------------------------------------------------------------
// CView

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
END_MESSAGE_MAP()

CView::CView()
{
    Attach(new CViewWidget(this));
}

CView::~CView()
{
    if (GetCapture() == this)
        ReleaseCapture();
    Detach();
    if (auto* widget = dynamic_cast<CViewWidget*>(GetSafeHwnd()))
        widget->forgetView();
    ReleaseWidgetLater();
}

void CView::AttachDocument(CDocument* pDoc, CMDIChildWnd* pFrame)
{
    m_pDocument = pDoc;
    m_pFrame = pFrame;
    if (pDoc)
        pDoc->AddView(this);
}

void CView::Detach()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    m_pDocument = nullptr;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI, bool bProbe)
{
    if (DispatchOwnMap(nID, nCode, pCmdUI, bProbe))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pCmdUI, bProbe);
}

void CView::OnPrepareDC(CDC*, CPrintInfo*) {}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // A copy: a view may leave the document while it is told.
    const std::vector<CView*> views = m_viewList;
    for (CView* view : views)
        if (view != pSender)
            view->OnUpdate(pSender, lHint, pHint);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    if (GetViewport())
        GetViewport()->update();
}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo)
{
    return DoPreparePrinting(pInfo);
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

void CView::OnPrint(CDC* pDC, CPrintInfo*)
{
    OnDraw(pDC);
}

void CView::OnLButtonDown(UINT, CPoint) {}
void CView::OnLButtonUp(UINT, CPoint) {}
void CView::OnMouseMove(UINT, CPoint) {}
BOOL CView::OnMouseWheel(UINT, short, CPoint)
{
    return FALSE;
}

BOOL CView::OnKeyDown(UINT)
{
    return FALSE;
}

void CView::OnSize(UINT, int, int) {}

QWidget* CView::GetViewport() const
{
    auto* area = qobject_cast<QAbstractScrollArea*>(m_pWidget.data());
    return area ? area->viewport() : nullptr;
}

void CView::SetViewCursor(LPCSTR cursor)
{
    // Set only when it changes: the pointer moves often, and each setting
    // is a request to the window system.
    QWidget* viewport = GetViewport();
    if (!viewport || cursor == m_viewCursor)
        return;
    m_viewCursor = cursor;
    if (cursor == IDC_CROSS)
        viewport->setCursor(Qt::CrossCursor);
    else
        viewport->unsetCursor();
}

QImage& CView::Surface()
{
    QWidget* viewport = GetViewport();
    const QSize size = viewport ? viewport->size().expandedTo(QSize(1, 1)) : QSize(1, 1);
    if (m_surface.size() != size) {
        m_surface = QImage(size, QImage::Format_RGB32);
        m_surface.fill(GetBackgroundColour());
        m_bSurfaceValid = false;
    }
    return m_surface;
}

QColor CView::GetBackgroundColour() const
{
    // The window area's own brush (QMdiArea's default background).
    const QWidget* viewport = GetViewport();
    return viewport ? viewport->palette().color(QPalette::Dark) : QColor(Qt::darkGray);
}

void CView::PresentSurface(const QRegion& region)
{
    auto* widget = dynamic_cast<CViewWidget*>(m_pWidget.data());
    if (!widget)
        return;
    if (!m_bSurfaceValid) {
        // The surface is older than the window: paint it in full instead.
        widget->viewport()->repaint();
        return;
    }
    widget->presenting(true);
    widget->viewport()->repaint(region);
    widget->presenting(false);
}

void CView::PaintAll()
{
    QImage& surface = Surface();
    surface.fill(GetBackgroundColour());
    CPaintDC dc(this);
    OnPrepareDC(&dc, nullptr);
    OnDraw(&dc);
    m_bSurfaceValid = true;
}

void CView::SetCapture()
{
    if (QWidget* viewport = GetViewport())
        viewport->grabMouse();
}

void CView::ReleaseCapture()
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
}

CView* CView::GetCapture()
{
    QWidget* grabber = QWidget::mouseGrabber();
    if (!grabber)
        return nullptr;
    auto* area = dynamic_cast<CViewWidget*>(grabber->parentWidget());
    return area ? area->view() : nullptr;
}

// ---------------------------------------------------------------------------
// CViewWidget

CViewWidget::CViewWidget(CView* view) : m_view(view)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::NoFrame);
}

namespace {

// Scaled for a high-density screen (a device pixel ratio other than 1), the
// viewport's client pixels are not whole device pixels. Each device pixel
// then shows the client pixel under its centre, and a pointer on a device
// pixel takes that same client pixel, so that a tool takes what is drawn
// where it is pressed. Both are counted from the viewport's place in its
// window, in device pixels: the window system gives the pointer within the
// window exactly, where the position within a widget comes through the
// window's place on the screen, which the scaling may have rounded.
QPointF deviceOrigin(const QWidget* viewport, qreal ratio)
{
    return QPointF(viewport->mapTo(viewport->window(), QPoint(0, 0))) * ratio;
}

int clientPixelAt(int device, qreal origin, qreal ratio)
{
    return static_cast<int>(std::floor((device + 0.5 - origin) / ratio));
}

// The client pixel under a mouse event's pointer.
CPoint clientPixel(const QWidget* viewport, const QSinglePointEvent* event)
{
    const qreal ratio = viewport->devicePixelRatioF();
    if (ratio == 1.0) {
        const QPoint p = event->position().toPoint();
        return CPoint(p.x(), p.y());
    }
    const QPointF origin = deviceOrigin(viewport, ratio);
    const QPointF inWindow = event->scenePosition() * ratio;
    return CPoint(clientPixelAt(static_cast<int>(std::lround(inWindow.x())), origin.x(), ratio),
                  clientPixelAt(static_cast<int>(std::lround(inWindow.y())), origin.y(), ratio));
}

// The device pixels of the window that show the surface's rect, made from
// it as said above, for a painter on the viewport to draw unscaled.
void drawScaled(QPainter& painter, const QWidget* viewport, const QImage& surface, const QRect& rect)
{
    const qreal ratio = viewport->devicePixelRatioF();
    const QPointF origin = deviceOrigin(viewport, ratio);
    const int x0 = static_cast<int>(std::floor(origin.x() + rect.left() * ratio));
    const int y0 = static_cast<int>(std::floor(origin.y() + rect.top() * ratio));
    const int x1 = static_cast<int>(std::ceil(origin.x() + (rect.right() + 1) * ratio));
    const int y1 = static_cast<int>(std::ceil(origin.y() + (rect.bottom() + 1) * ratio));
    if (x0 >= x1 || y0 >= y1 || surface.isNull())
        return;
    std::vector<int> columns(static_cast<std::size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x)
        columns[static_cast<std::size_t>(x - x0)] = std::clamp(clientPixelAt(x, origin.x(), ratio), 0,
                                                               surface.width() - 1);
    QImage device(x1 - x0, y1 - y0, QImage::Format_RGB32);
    for (int y = y0; y < y1; ++y) {
        const int row = std::clamp(clientPixelAt(y, origin.y(), ratio), 0, surface.height() - 1);
        const auto* in = reinterpret_cast<const QRgb*>(surface.constScanLine(row));
        auto* out = reinterpret_cast<QRgb*>(device.scanLine(y - y0));
        for (std::size_t i = 0; i < columns.size(); ++i)
            out[i] = in[columns[i]];
    }
    device.setDevicePixelRatio(ratio);
    // At a whole device pixel, with the painter's own ratio: copied as it is.
    painter.drawImage(QPointF((x0 - origin.x()) / ratio, (y0 - origin.y()) / ratio), device);
}

}  // namespace

void CViewWidget::paintEvent(QPaintEvent* event)
{
    if (!m_view)
        return;
    if (!m_present || !m_view->m_bSurfaceValid)
        AfxCallReporting([this] { m_view->PaintAll(); });
    QPainter painter(viewport());
    const bool scaled = viewport()->devicePixelRatioF() != 1.0;
    for (const QRect& rect : event->region())
        if (scaled)
            drawScaled(painter, viewport(), m_view->m_surface, rect);
        else
            painter.drawImage(rect, m_view->m_surface, rect);
}

void CViewWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (!m_view)
        return;
    if (auto* scroll = dynamic_cast<CScrollView*>(m_view))
        scroll->UpdateBars();
    m_view->m_bSurfaceValid = false;
}

void CViewWidget::scrollContentsBy(int, int)
{
    if (!m_view)
        return;
    m_view->m_bSurfaceValid = false;
    viewport()->update();
}

UINT CViewWidget::flagsOf(const QSinglePointEvent* event) const
{
    UINT flags = 0;
    if (event->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

void CViewWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_view && event->button() == Qt::LeftButton)
        AfxCallReporting([&] { m_view->OnLButtonDown(flagsOf(event), clientPixel(viewport(), event)); });
}

void CViewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is a second press to the view.
    mousePressEvent(event);
}

void CViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_view && event->button() == Qt::LeftButton)
        AfxCallReporting([&] { m_view->OnLButtonUp(flagsOf(event), clientPixel(viewport(), event)); });
}

void CViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_view)
        AfxCallReporting([&] { m_view->OnMouseMove(flagsOf(event), clientPixel(viewport(), event)); });
}

void CViewWidget::wheelEvent(QWheelEvent* event)
{
    const UINT flags = flagsOf(event);
    const CPoint p = clientPixel(viewport(), event);
    BOOL handled = FALSE;
    AfxCallReporting([&] { handled = m_view->OnMouseWheel(flags, static_cast<short>(event->angleDelta().y()), p); });
    if (handled)
        event->accept();
    else
        QAbstractScrollArea::wheelEvent(event);
}

void CViewWidget::keyPressEvent(QKeyEvent* event)
{
    BOOL handled = FALSE;
    if (m_view && event->key() == Qt::Key_Escape)
        AfxCallReporting([&] { handled = m_view->OnKeyDown(VK_ESCAPE); });
    if (handled)
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

bool CViewWidget::viewportEvent(QEvent* event)
{
    if (!m_view)
        return QAbstractScrollArea::viewportEvent(event);
    switch (event->type()) {
    case QEvent::Resize: {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        AfxCallReporting([&] { m_view->OnSize(SIZE_RESTORED, size.width(), size.height()); });
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // Context help takes the click instead of the view.
        auto* main = AfxGetMDIFrame();
        if (main && main->IsInContextHelpMode() && event->type() == QEvent::MouseButtonPress) {
            main->SetContextHelpMode(false);
            if (AfxGetApp() && m_view->m_pFrame)
                AfxGetApp()->WinHelp(m_view->m_pFrame->GetMenuResourceId());
            return true;
        }
        break;
    }
    default: break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
