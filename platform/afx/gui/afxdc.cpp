#include "afxwidgets.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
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

namespace {

// Maps points from one origin and extent to the other, rounded to the
// nearest; LPtoDP and DPtoLP are this in opposite directions.
void mapPoints(CPoint* points, int count, CPoint fromOrg, CSize fromExt, CPoint toOrg, CSize toExt)
{
    for (int i = 0; i < count; ++i) {
        CPoint& p = points[i];
        const long long x = static_cast<long long>(p.x - fromOrg.x) * toExt.cx;
        const long long y = static_cast<long long>(p.y - fromOrg.y) * toExt.cy;
        p.x = static_cast<int>(std::llround(static_cast<double>(x) / fromExt.cx)) + toOrg.x;
        p.y = static_cast<int>(std::llround(static_cast<double>(y) / fromExt.cy)) + toOrg.y;
    }
}

}  // namespace

void CDC::LPtoDP(CPoint* points, int count) const
{
    mapPoints(points, count, m_windowOrg, m_windowExt, m_viewportOrg, m_viewportExt);
}

void CDC::DPtoLP(CPoint* points, int count) const
{
    mapPoints(points, count, m_viewportOrg, m_viewportExt, m_windowOrg, m_windowExt);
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

BOOL CDC::IntersectClipRect(int x1, int y1, int x2, int y2)
{
    CPoint corners[2] = {CPoint(x1, y1), CPoint(x2, y2)};
    LPtoDP(corners, 2);
    const QRect rect(QPoint(std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y)),
                     QPoint(std::max(corners[0].x, corners[1].x) - 1, std::max(corners[0].y, corners[1].y) - 1));
    m_clip = m_bClipped ? (m_clip & rect) : rect;
    m_bClipped = true;
    return !m_clip.isEmpty();
}

QRect CDC::ClipBox() const
{
    const QRect all = m_pImage ? m_pImage->rect() : QRect();
    return m_bClipped ? (all & m_clip) : all;
}

void CDC::AddDrawn(const QRect& rect)
{
    if (!rect.isEmpty())
        m_drawn += rect;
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
        const QRect box = ClipBox();
        int px = from.x;
        int py = from.y;
        const int dx = std::abs(to.x - px);
        const int dy = -std::abs(to.y - py);
        const int stepX = px < to.x ? 1 : -1;
        const int stepY = py < to.y ? 1 : -1;
        int error = dx + dy;
        // What was drawn, in pieces of a few pixels, so that a slanting line
        // is shown as a thin band rather than as its whole bounding box.
        constexpr int kPiece = 16;
        QRect piece;
        int inPiece = 0;
        while (px != to.x || py != to.y) {
            if (box.contains(px, py)) {
                auto* pixel = reinterpret_cast<QRgb*>(image.scanLine(py)) + px;
                *pixel = m_nROP2 == R2_NOT ? (*pixel ^ 0x00FFFFFFu) : 0xFF000000u;
                piece |= QRect(px, py, 1, 1);
                if (++inPiece == kPiece) {
                    AddDrawn(piece);
                    piece = QRect();
                    inPiece = 0;
                }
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
        AddDrawn(piece);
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
    if (m_pView && !GetDrawn().isEmpty())
        m_pView->PresentSurface(GetDrawn());
}

CPaintDC::CPaintDC(CWnd* pWnd)
{
    if (auto* view = dynamic_cast<CView*>(pWnd))
        AttachImage(&view->Surface());
}
