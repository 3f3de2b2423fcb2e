#include "MorvaneView.h"

#include "MorvaneDoc.h"
#include "Resource.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CMorvaneView, CScrollView)

BEGIN_MESSAGE_MAP(CMorvaneView, CScrollView)
    ON_COMMAND(ID_TOOL_POINT_A, OnToolPointA)
    ON_COMMAND(ID_TOOL_SCALE, OnToolScale)
    ON_COMMAND(ID_TOOL_POINT_B, OnToolPointB)
    ON_COMMAND(ID_TOOL_CURVE, OnToolCurve)
    ON_COMMAND(ID_SCALE_GROW, OnScaleGrow)
    ON_COMMAND(ID_SCALE_SHRINK, OnScaleShrink)
    ON_UPDATE_COMMAND_UI(ID_SCALE_GROW, OnUpdateScaleGrow)
    ON_UPDATE_COMMAND_UI(ID_SCALE_SHRINK, OnUpdateScaleShrink)
    ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

CMorvaneView::CMorvaneView() : m_gestures(*this) {}

CMorvaneView::~CMorvaneView() = default;

CMorvaneDoc* CMorvaneView::GetDocument() const
{
    return static_cast<CMorvaneDoc*>(m_pDocument);
}

void CMorvaneView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    // A new window is as large as its picture, within most of the frame.
    ResizeParentToFit();
    m_hDrawDib = DrawDibOpen();
    if (!m_hDrawDib)
        AfxMessageBox("Konnte Video für Windows nicht öffnen", MB_ICONEXCLAMATION);
    m_gestures.InitialUpdate();
    // A picture the reader could only partly read says so once, in the
    // status bar, when its first window opens.
    CMorvaneDoc* doc = GetDocument();
    if (doc && !doc->GetLoadWarning().empty() && doc->GetViews().size() == 1)
        if (CMDIFrameWnd* main = AfxGetMDIFrame())
            main->SetMessageText(doc->GetLoadWarning());
}

void CMorvaneView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    CView::OnUpdate(pSender, lHint, pHint);
    SetScrollSizes(MM_TEXT, GetDocument() ? GetDocument()->GetImageSize() : CSize());
}

void CMorvaneView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    CScrollView::OnPrepareDC(pDC, pInfo);
    if (!pInfo)
        return;
    // Printing: the picture as large as the page allows, aspect kept.
    const CSize size = GetDocument()->GetImageSize();
    const int pageWidth = pDC->GetDeviceCaps(HORZRES);
    const int pageHeight = pDC->GetDeviceCaps(VERTRES);
    pDC->SetMapMode(MM_ISOTROPIC);
    pDC->SetWindowExt(size.cx, size.cy);
    pDC->SetViewportExt(pageWidth, pageHeight);
    pDC->SetViewportOrg(0, 0);
}

void CMorvaneView::OnDraw(CDC* pDC)
{
    CMorvaneDoc* doc = GetDocument();
    if (WorkImage* image = doc ? doc->GetWorkImage() : nullptr) {
        BITMAPINFOHEADER header;
        std::uint8_t* bits;
        image->GetDib(&header, &bits);
        DrawDibDraw(m_hDrawDib, pDC, 0, 0, -1, -1, &header, bits, 0, 0, header.biWidth, header.biHeight, DDF_NORMAL);
    }
    if (pDC->IsPrinting())
        return;
    std::vector<CPoint> path = m_gestures.FeedbackPath();
    DrawFeedback(pDC, path);
    if (pDC->GetImage() == &Surface()) {
        if (!pDC->IsClipped())
            m_outdated = CRect();
        m_shownPath = std::move(path);
    }
}

void CMorvaneView::DrawFeedback(CDC* pDC, const std::vector<CPoint>& path)
{
    if (path.empty())
        return;
    pDC->SetROP2(R2_NOT);
    pDC->MoveTo(path.front().x, path.front().y);
    for (std::size_t i = 1; i < path.size(); ++i)
        pDC->LineTo(path[i].x, path[i].y);
}

BOOL CMorvaneView::OnPreparePrinting(CPrintInfo* pInfo)
{
    return DoPreparePrinting(pInfo);
}

void CMorvaneView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CMorvaneView::OnEndPrinting(CDC*, CPrintInfo*) {}

void CMorvaneView::OnDestroy()
{
    if (m_hDrawDib)
        DrawDibClose(m_hDrawDib);
    m_hDrawDib = nullptr;
    CView::OnDestroy();
}

CPoint CMorvaneView::PreparePoint(CPoint point)
{
    CClientDC dc(this);
    OnPrepareDC(&dc, nullptr);
    dc.DPtoLP(&point);
    return point;
}

void CMorvaneView::OnLButtonDown(UINT nFlags, CPoint point)
{
    m_gestures.LButtonDown(nFlags, PreparePoint(point));
}

void CMorvaneView::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!GestureHasCapture())
        return;
    m_gestures.MouseMove(nFlags, PreparePoint(point));
}

void CMorvaneView::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (!GestureHasCapture())
        return;
    m_gestures.LButtonUp(nFlags, PreparePoint(point));
}

void CMorvaneView::OnToolPointA() { m_gestures.SetTool(ToolGestures::modePointA); }
void CMorvaneView::OnToolScale() { m_gestures.SetTool(ToolGestures::modeScale); }
void CMorvaneView::OnToolPointB() { m_gestures.SetTool(ToolGestures::modePointB); }
void CMorvaneView::OnToolCurve() { m_gestures.SetTool(ToolGestures::modeCurve); }
void CMorvaneView::OnScaleGrow() { m_gestures.ScaleGrow(); }
void CMorvaneView::OnScaleShrink() { m_gestures.ScaleShrink(); }

void CMorvaneView::OnUpdateScaleGrow(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_gestures.CanScale());
}

void CMorvaneView::OnUpdateScaleShrink(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_gestures.CanScale());
}

void CMorvaneView::OnEditUndo()
{
    m_gestures.EditUndo();
}

CMorvaneDoc* CMorvaneView::GestureDocument()
{
    return GetDocument();
}

void CMorvaneView::GestureSetCapture()
{
    SetCapture();
}

void CMorvaneView::GestureReleaseCapture()
{
    ReleaseCapture();
}

bool CMorvaneView::GestureHasCapture()
{
    return GetCapture() == this;
}

namespace {

bool isEmpty(const CRect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

void unite(CRect& into, const CRect& r)
{
    if (isEmpty(r))
        return;
    if (isEmpty(into)) {
        into = r;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

} // namespace

CRect CMorvaneView::TakeOutdated()
{
    CMorvaneDoc* doc = GetDocument();
    WorkImage* image = doc ? doc->GetWorkImage() : nullptr;
    if (image) {
        // Rows are bottom-up in the work image, top-down on screen.
        const WorkImage::PixelRect written = image->TakeWrittenRect();
        if (!written.Empty()) {
            const CRect rect{written.left, image->height - 1 - written.top, written.right + 1,
                             image->height - written.bottom};
            for (CView* other : doc->GetViews())
                if (auto* view = dynamic_cast<CMorvaneView*>(other))
                    unite(view->m_outdated, rect);
        }
    }
    const CRect outdated = m_outdated;
    m_outdated = CRect();
    return outdated;
}

void CMorvaneView::GestureRepaint()
{
    // Only what changed is converted and shown: the picture the step wrote
    // and the feedback lines that come and go. The result is the surface a
    // whole repaint would give.
    const CRect outdated = TakeOutdated();
    if (!IsSurfaceValid()) {
        PresentSurface(QRegion());
        return;
    }
    CClientDC dc(this);
    OnPrepareDC(&dc, nullptr);
    const std::vector<CPoint> path = m_gestures.FeedbackPath();
    if (path != m_shownPath) {
        // Inverting the old lines again gives back the picture under them.
        DrawFeedback(&dc, m_shownPath);
        DrawFeedback(&dc, path);
        m_shownPath = path;
    }
    if (!isEmpty(outdated) && dc.IntersectClipRect(outdated.left, outdated.top, outdated.right, outdated.bottom))
        OnDraw(&dc);
}
