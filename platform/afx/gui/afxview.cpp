#include "afxwidgets.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QToolBar>

#include <cmath>
#include <cstdlib>

// ---------------------------------------------------------------------------
// CDC

CDC::~CDC() = default;

void CDC::AttachImage(QImage* image)
{
    m_pImage = image;
    m_pDevice = image;
    m_pPainter = nullptr;
    m_bPrinting = false;
}

void CDC::AttachPainter(QPainter* painter, QPaintDevice* device, bool printing)
{
    m_pImage = nullptr;
    m_pPainter = painter;
    m_pDevice = device;
    m_bPrinting = printing;
}

int CDC::SetMapMode(int nMapMode)
{
    const int old = m_nMapMode;
    m_nMapMode = nMapMode;
    if (nMapMode == MM_TEXT) {
        m_windowExt = CSize(1, 1);
        m_viewportExt = m_viewportExtAsked = CSize(1, 1);
    }
    return old;
}

CSize CDC::SetWindowExt(int cx, int cy)
{
    const CSize old = m_windowExt;
    if (m_nMapMode == MM_ISOTROPIC || m_nMapMode == MM_ANISOTROPIC) {
        m_windowExt = CSize(cx, cy);
        m_viewportExt = m_viewportExtAsked;
        AdjustIsotropic();
    }
    return old;
}

CSize CDC::SetViewportExt(int cx, int cy)
{
    const CSize old = m_viewportExt;
    if (m_nMapMode == MM_ISOTROPIC || m_nMapMode == MM_ANISOTROPIC) {
        m_viewportExt = m_viewportExtAsked = CSize(cx, cy);
        AdjustIsotropic();
    }
    return old;
}

void CDC::AdjustIsotropic()
{
    // One logical unit is as wide as it is high: the axis that would scale
    // more gives way.
    if (m_nMapMode != MM_ISOTROPIC || m_windowExt.cx == 0 || m_windowExt.cy == 0)
        return;
    const double sx = std::fabs(static_cast<double>(m_viewportExt.cx) / m_windowExt.cx);
    const double sy = std::fabs(static_cast<double>(m_viewportExt.cy) / m_windowExt.cy);
    if (sx < sy) {
        const int magnitude = static_cast<int>(std::lround(std::fabs(static_cast<double>(m_windowExt.cy)) * sx));
        m_viewportExt.cy = m_viewportExt.cy < 0 ? -magnitude : magnitude;
    } else if (sy < sx) {
        const int magnitude = static_cast<int>(std::lround(std::fabs(static_cast<double>(m_windowExt.cx)) * sy));
        m_viewportExt.cx = m_viewportExt.cx < 0 ? -magnitude : magnitude;
    }
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    const CPoint old = m_viewportOrg;
    m_viewportOrg = CPoint(x, y);
    return old;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    const CPoint old = m_windowOrg;
    m_windowOrg = CPoint(x, y);
    return old;
}

int CDC::GetDeviceCaps(int nIndex) const
{
    if (auto* printer = dynamic_cast<QPrinter*>(m_pDevice)) {
        const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
        switch (nIndex) {
        case HORZRES: return page.width();
        case VERTRES: return page.height();
        case LOGPIXELSX:
        case LOGPIXELSY: return printer->resolution();
        }
    }
    if (!m_pDevice)
        return 0;
    switch (nIndex) {
    case HORZRES: return m_pDevice->width();
    case VERTRES: return m_pDevice->height();
    case LOGPIXELSX: return m_pDevice->logicalDpiX();
    case LOGPIXELSY: return m_pDevice->logicalDpiY();
    }
    return 0;
}

void CDC::LogicalToDevice(double& sx, double& sy, double& dx, double& dy) const
{
    sx = static_cast<double>(m_viewportExt.cx) / m_windowExt.cx;
    sy = static_cast<double>(m_viewportExt.cy) / m_windowExt.cy;
    dx = m_viewportOrg.x - m_windowOrg.x * sx;
    dy = m_viewportOrg.y - m_windowOrg.y * sy;
}

void CDC::LPtoDP(CPoint* points, int count) const
{
    for (int i = 0; i < count; ++i) {
        CPoint& p = points[i];
        const long long x = static_cast<long long>(p.x - m_windowOrg.x) * m_viewportExt.cx;
        const long long y = static_cast<long long>(p.y - m_windowOrg.y) * m_viewportExt.cy;
        p.x = static_cast<int>(std::llround(static_cast<double>(x) / m_windowExt.cx)) + m_viewportOrg.x;
        p.y = static_cast<int>(std::llround(static_cast<double>(y) / m_windowExt.cy)) + m_viewportOrg.y;
    }
}

void CDC::DPtoLP(CPoint* points, int count) const
{
    for (int i = 0; i < count; ++i) {
        CPoint& p = points[i];
        const long long x = static_cast<long long>(p.x - m_viewportOrg.x) * m_windowExt.cx;
        const long long y = static_cast<long long>(p.y - m_viewportOrg.y) * m_windowExt.cy;
        p.x = static_cast<int>(std::llround(static_cast<double>(x) / m_viewportExt.cx)) + m_windowOrg.x;
        p.y = static_cast<int>(std::llround(static_cast<double>(y) / m_viewportExt.cy)) + m_windowOrg.y;
    }
}

int CDC::SetROP2(int nDrawMode)
{
    const int old = m_nROP2;
    m_nROP2 = nDrawMode;
    return old;
}

CPoint CDC::MoveTo(int x, int y)
{
    const CPoint old = m_current;
    m_current = CPoint(x, y);
    return old;
}

BOOL CDC::LineTo(int x, int y)
{
    CPoint from = m_current;
    CPoint to(x, y);
    m_current = to;
    LPtoDP(&from);
    LPtoDP(&to);
    if (m_pImage) {
        // Device pixels from the start up to, not including, the end: a
        // closed outline touches every pixel once.
        QImage& image = *m_pImage;
        const int w = image.width();
        const int h = image.height();
        int px = from.x;
        int py = from.y;
        const int dx = std::abs(to.x - px);
        const int dy = -std::abs(to.y - py);
        const int stepX = px < to.x ? 1 : -1;
        const int stepY = py < to.y ? 1 : -1;
        int error = dx + dy;
        while (px != to.x || py != to.y) {
            if (px >= 0 && py >= 0 && px < w && py < h) {
                auto* pixel = reinterpret_cast<QRgb*>(image.scanLine(py)) + px;
                *pixel = m_nROP2 == R2_NOT ? (*pixel ^ 0x00FFFFFFu) : 0xFF000000u;
            }
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                px += stepX;
            }
            if (e2 <= dx) {
                error += dx;
                py += stepY;
            }
        }
        return TRUE;
    }
    if (m_pPainter) {
        m_pPainter->save();
        m_pPainter->resetTransform();
        m_pPainter->setPen(QPen(Qt::black, 0));
        if (m_nROP2 == R2_NOT)
            m_pPainter->setCompositionMode(QPainter::RasterOp_NotDestination);
        m_pPainter->drawLine(from.x, from.y, to.x, to.y);
        m_pPainter->restore();
    }
    return TRUE;
}

CClientDC::CClientDC(CWnd* pWnd) : m_pView(dynamic_cast<CView*>(pWnd))
{
    if (m_pView)
        AttachImage(&m_pView->Surface());
}

CClientDC::~CClientDC()
{
    if (m_pView)
        m_pView->PresentSurface();
}

CPaintDC::CPaintDC(CWnd* pWnd)
{
    if (auto* view = dynamic_cast<CView*>(pWnd))
        AttachImage(&view->Surface());
}

// ---------------------------------------------------------------------------
// CPrintInfo

CPrintInfo::CPrintInfo() = default;
CPrintInfo::~CPrintInfo() = default;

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

QWidget* CView::GetViewport() const
{
    auto* area = qobject_cast<QAbstractScrollArea*>(m_pWidget.data());
    return area ? area->viewport() : nullptr;
}

QImage& CView::Surface()
{
    QWidget* viewport = GetViewport();
    const QSize size = viewport ? viewport->size().expandedTo(QSize(1, 1)) : QSize(1, 1);
    if (m_surface.size() != size) {
        m_surface = QImage(size, QImage::Format_RGB32);
        m_surface.fill(viewport ? viewport->palette().color(QPalette::Base) : Qt::white);
        m_bSurfaceValid = false;
    }
    return m_surface;
}

void CView::PresentSurface()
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
    widget->viewport()->repaint();
    widget->presenting(false);
}

void CView::PaintAll()
{
    QImage& surface = Surface();
    surface.fill(GetViewport() ? GetViewport()->palette().color(QPalette::Base) : Qt::white);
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

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    CWinApp* app = AfxGetApp();
    QPrinter& printer = app->GetPrinter();
    pInfo->m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pInfo->m_pPrinter->setPageLayout(printer.pageLayout());
    if (!printer.printerName().isEmpty())
        pInfo->m_pPrinter->setPrinterName(printer.printerName());
    if (pInfo->m_bPreview || pInfo->m_bDirect)
        return TRUE;

    ModalRequest request{ModalRequest::print, "Drucken", {}, {}, 0};
    if (const auto answer = AfxAskModalScript(request)) {
        if (!answer->accepted)
            return FALSE;
        pInfo->m_strOutputFile = answer->path;
        if (!answer->path.empty()) {
            pInfo->m_pPrinter->setOutputFormat(QPrinter::PdfFormat);
            pInfo->m_pPrinter->setOutputFileName(AfxQt(answer->path));
        }
        return TRUE;
    }
    QPrintDialog dialog(pInfo->m_pPrinter.get(), AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr);
    return dialog.exec() == QDialog::Accepted;
}

bool CView::PrintToPainter(QPainter& painter, QPrinter& printer, CPrintInfo& info)
{
    CDC dc;
    dc.AttachPainter(&painter, &printer, true);
    OnBeginPrinting(&dc, &info);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    info.m_rectDraw = CRect{0, 0, page.width(), page.height()};
    info.m_nCurPage = 1;
    OnPrepareDC(&dc, &info);
    OnPrint(&dc, &info);
    OnEndPrinting(&dc, &info);
    return true;
}

void CView::OnFilePrint()
{
    CPrintInfo info;
    // Printing from the command line goes to the printer without asking.
    info.m_bDirect = AfxGetCurrentCommand() == ID_FILE_PRINT_DIRECT;
    if (!OnPreparePrinting(&info))
        return;
    QPainter painter;
    if (!painter.begin(info.m_pPrinter.get())) {
        AfxMessageBox("Das Dokument konnte nicht gedruckt werden.", MB_ICONEXCLAMATION);
        return;
    }
    PrintToPainter(painter, *info.m_pPrinter, info);
    painter.end();
}

void CView::OnFilePrintPreview()
{
    CPrintInfo info;
    info.m_bPreview = TRUE;
    if (!OnPreparePrinting(&info))
        return;
    QPrinter* printer = info.m_pPrinter.get();
    QPrintPreviewDialog dialog(printer, AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr);
    dialog.setWindowTitle("Seitenansicht");
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this, &info](QPrinter* p) {
        QPainter painter(p);
        PrintToPainter(painter, *p, info);
    });
    // The preview ends with its own command, as the frame's preview bar does.
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        const std::string close = AfxLoadString(AFX_IDS_PREVIEW_CLOSE);
        QAction* action = bar->addAction(AfxQt(AfxExtractSubString(close, 1)));
        action->setStatusTip(AfxQt(AfxExtractSubString(close, 0)));
        action->setObjectName("afxPreviewClose");
        QObject::connect(action, &QAction::triggered, &dialog, &QDialog::accept);
    }
    ModalRequest request{ModalRequest::dialog, "Seitenansicht", {}, {}, AFX_IDS_PREVIEW_CLOSE};
    if (const auto answer = AfxAskModalScript(request)) {
        if (answer->fill)
            answer->fill(&dialog);
        return;
    }
    dialog.exec();
}

// ---------------------------------------------------------------------------
// CScrollView

IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
END_MESSAGE_MAP()

const CSize CScrollView::sizeDefault(0, 0);

void CScrollView::SetScrollSizes(int nMapMode, CSize sizeTotal, const CSize& sizePage, const CSize& sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    // A page is a tenth of the whole, a line a tenth of a page, unless given.
    m_pageDev = sizePage == sizeDefault ? CSize(sizeTotal.cx / 10, sizeTotal.cy / 10) : sizePage;
    m_lineDev = sizeLine == sizeDefault ? CSize(m_pageDev.cx / 10, m_pageDev.cy / 10) : sizeLine;
    UpdateBars();
}

void CScrollView::UpdateBars()
{
    auto* area = qobject_cast<QAbstractScrollArea*>(m_pWidget.data());
    if (!area)
        return;
    const QSize client = area->viewport()->size();
    QScrollBar* h = area->horizontalScrollBar();
    QScrollBar* v = area->verticalScrollBar();
    h->setRange(0, std::max(0, m_totalLog.cx - client.width()));
    v->setRange(0, std::max(0, m_totalLog.cy - client.height()));
    h->setPageStep(std::max(1, m_pageDev.cx));
    v->setPageStep(std::max(1, m_pageDev.cy));
    h->setSingleStep(std::max(1, m_lineDev.cx));
    v->setSingleStep(std::max(1, m_lineDev.cy));
}

CPoint CScrollView::GetScrollPosition() const
{
    auto* area = qobject_cast<QAbstractScrollArea*>(m_pWidget.data());
    return area ? CPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()) : CPoint();
}

void CScrollView::ScrollToPosition(CPoint pt)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_pWidget.data())) {
        area->horizontalScrollBar()->setValue(pt.x);
        area->verticalScrollBar()->setValue(pt.y);
    }
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    pDC->SetMapMode(m_nMapMode);
    if (pInfo || pDC->IsPrinting()) {
        pDC->SetViewportOrg(0, 0);
        return;
    }
    const CPoint pos = GetScrollPosition();
    pDC->SetViewportOrg(-pos.x, -pos.y);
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

void CViewWidget::paintEvent(QPaintEvent* event)
{
    if (!m_present || !m_view->m_bSurfaceValid)
        AfxCallReporting([this] { m_view->PaintAll(); });
    QPainter painter(viewport());
    painter.drawImage(event->rect(), m_view->m_surface, event->rect());
}

void CViewWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (auto* scroll = dynamic_cast<CScrollView*>(m_view))
        scroll->UpdateBars();
    m_view->m_bSurfaceValid = false;
}

void CViewWidget::scrollContentsBy(int, int)
{
    m_view->m_bSurfaceValid = false;
    viewport()->update();
}

UINT CViewWidget::flagsOf(const QMouseEvent* event) const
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

namespace {

CPoint clientPoint(const QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    return CPoint(p.x(), p.y());
}

} // namespace

void CViewWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        AfxCallReporting([&] { m_view->OnLButtonDown(flagsOf(event), clientPoint(event)); });
}

void CViewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is a second press to the view.
    mousePressEvent(event);
}

void CViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        AfxCallReporting([&] { m_view->OnLButtonUp(flagsOf(event), clientPoint(event)); });
}

void CViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    AfxCallReporting([&] { m_view->OnMouseMove(flagsOf(event), clientPoint(event)); });
}

bool CViewWidget::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // Context help takes the click instead of the view.
        auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
        if (main && main->IsInContextHelpMode() && event->type() == QEvent::MouseButtonPress) {
            main->SetContextHelpMode(false);
            if (AfxGetApp() && m_view->m_pFrame)
                AfxGetApp()->WinHelp(m_view->m_pFrame->GetMenuResourceId());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
