#include "MorvaneView.h"

#include "DisplayColour.h"
#include "EditorText.h"
#include "MorvaneDoc.h"
#include "PictureLoad.h"
#include "Resource.h"
#include "StepHistory.h"

#include <QAbstractScrollArea>

#include <algorithm>
#include <cmath>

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
    ON_COMMAND(ID_FILE_SAVE_STEPS, OnFileSaveSteps)
    ON_COMMAND(ID_FILE_APPLY_STEPS, OnFileApplySteps)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_STEPS, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_FILE_APPLY_STEPS, OnUpdateNeedsPicture)
    ON_COMMAND(ID_STEP_BACK, OnStepBack)
    ON_COMMAND(ID_STEP_FORWARD, OnStepForward)
    ON_UPDATE_COMMAND_UI(ID_STEP_BACK, OnUpdateStepBack)
    ON_UPDATE_COMMAND_UI(ID_STEP_FORWARD, OnUpdateStepForward)
    ON_COMMAND(ID_VIEW_ZOOM_FIT, OnViewZoomFit)
    ON_COMMAND(ID_VIEW_ZOOM_ACTUAL, OnViewZoomActual)
    ON_COMMAND(ID_VIEW_ZOOM_IN, OnViewZoomIn)
    ON_COMMAND(ID_VIEW_ZOOM_OUT, OnViewZoomOut)
    ON_UPDATE_COMMAND_UI(ID_VIEW_ZOOM_IN, OnUpdateViewZoomIn)
    ON_UPDATE_COMMAND_UI(ID_VIEW_ZOOM_OUT, OnUpdateViewZoomOut)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_ZOOM, OnUpdateIndicatorZoom)
    ON_UPDATE_COMMAND_UI(ID_TOOL_POINT_A, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_TOOL_SCALE, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_TOOL_POINT_B, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_TOOL_CURVE, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_DIRECT, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_PREVIEW, OnUpdateNeedsPicture)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateNeedsPicture)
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
    // A second window on a picture starts at the zoom of the window it was
    // opened from (the active one), the first at 1:1 or, when placed, at
    // the zoom that shows it whole.
    CMorvaneDoc* source = GetDocument();
    m_bOpeningZoom = true;
    if (CMDIFrameWnd* main = AfxGetMDIFrame(); main && source && source->GetViews().size() > 1)
        if (CMDIChildWnd* active = main->MDIGetActive())
            if (auto* from = dynamic_cast<CMorvaneView*>(active->GetActiveView());
                from && from != this && from->GetDocument() == source) {
                m_nZoomStep = from->m_nZoomStep;
                m_bOpeningZoom = false;
            }
    CView::OnInitialUpdate();
    // A new window is as large as its picture, within most of the frame.
    ResizeParentToFit();
    m_hDrawDib = DrawDibOpen();
    if (!m_hDrawDib)
        AfxMessageBox(EditorText::CannotOpenVideoForWindows, MB_ICONEXCLAMATION);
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
    if (lHint == kHintRowsRead) {
        ShowRowsRead();
        return;
    }
    if (lHint == kHintLoaded) {
        // The rows shown so far are the picture's: only the rest is new,
        // but one whole paint from the work image is simplest.
        m_picture.Clear();
        m_loading.Reset();
        m_bSurfaceValid = false;
        if (QWidget* viewport = GetViewport())
            viewport->update();
        return;
    }
    if (lHint == kHintWritten) {
        const CRect& written = static_cast<const WrittenHint*>(pHint)->rect;
        m_outdated.UnionRect(&m_outdated, &written);
        m_picture.MarkOutdated(written);
        return;
    }
    CView::OnUpdate(pSender, lHint, pHint);
    UpdateScrollSizes();
}

void CMorvaneView::UpdateScrollSizes()
{
    const CSize size = GetDocument() ? GetDocument()->GetImageSize() : CSize();
    const ZoomFactor z = GetZoom();
    const CSize total(ZoomedLength(size.cx, z), ZoomedLength(size.cy, z));
    if (z.IsOne()) {
        // A page a tenth of the picture, a line a tenth of a page.
        SetScrollSizes(MM_TEXT, total);
        return;
    }
    // Zoomed, the picture's size says nothing of what the window shows: a
    // page is what it shows less a line, so that paging skips no row at
    // 1600 % and shows a new part at 1/64.
    const QWidget* viewport = GetViewport();
    const CSize client = viewport ? CSize(viewport->width(), viewport->height()) : CSize();
    const CSize line(std::max(1, client.cx / 10), std::max(1, client.cy / 10));
    const CSize page(std::max(1, client.cx - line.cx), std::max(1, client.cy - line.cy));
    SetScrollSizes(MM_TEXT, total, page, line);
}

void CMorvaneView::OnSize(UINT, int, int)
{
    if (!GetZoom().IsOne())
        UpdateScrollSizes();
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
    // The page has its own scale: the zoom is the screen's only.
    const ZoomFactor z = pDC->IsPrinting() ? ZoomFactor{1, 1} : GetZoom();
    if (doc && doc->IsLoading() && !pDC->IsPrinting()) {
        // The rows read so far are shown through the profile the file named
        // before them, as the whole picture will be (the document's own
        // may still be an earlier picture's).
        AfxSetDrawDibAlpha(m_hDrawDib, AfxDrawDibAlpha());
        PictureLoad& load = *doc->GetPictureLoad();
        bool drawn = false;
        load.WithRows([&](const PictureLoad::Rows& rows) {
            AfxSetDrawDibFilter(m_hDrawDib, rows.colour ? DisplayColour::Filter : nullptr, rows.colour);
            m_loading.Draw(m_hDrawDib, pDC, rows, z);
            drawn = rows.bits && rows.bottom > rows.top;
        });
        // On the window's surface, they are on the screen as this returns.
        if (drawn && pDC->GetImage() == &Surface())
            load.Progress().FirstRowsShown();
    } else if (WorkImage* image = doc ? doc->GetWorkImage() : nullptr) {
        // The cache below 1:1 takes in what the steps wrote.
        if (z.Below1())
            CollectWritten();
        // A picture with a profile other than sRGB is shown in sRGB.
        const DisplayColour* colour = doc->GetDisplayColour();
        AfxSetDrawDibFilter(m_hDrawDib, colour ? DisplayColour::Filter : nullptr, colour);
        // Transparency over the checkerboard (on paper, over white).
        AfxDrawDibAlpha alpha;
        if (const WorkImage* plane = image->Extra(); plane && doc->GetPlaneLayout().alpha)
            alpha = AfxDrawDibAlpha{plane->Bits(), plane->stride, plane->PixelBytes(), plane->width, plane->height};
        AfxSetDrawDibAlpha(m_hDrawDib, alpha);
        m_picture.Draw(m_hDrawDib, pDC, *image, z);
    }
    if (pDC->IsPrinting())
        return;
    std::vector<CPoint> path = ZoomedFeedbackPath();
    DrawFeedback(pDC, path);
    if (pDC->GetImage() == &Surface()) {
        if (!pDC->IsClipped())
            m_outdated = CRect();
        m_shownPath = std::move(path);
    }
}

bool CMorvaneView::IsLoading() const
{
    const CMorvaneDoc* doc = GetDocument();
    return doc && doc->IsLoading();
}

void CMorvaneView::ShowRowsRead()
{
    CMorvaneDoc* doc = GetDocument();
    PictureLoad* load = doc ? doc->GetPictureLoad() : nullptr;
    if (!load)
        return;
    const ZoomFactor z = GetZoom();
    const CSize size = doc->GetImageSize();
    if (GetTotalSize() != CSize(ZoomedLength(size.cx, z), ZoomedLength(size.cy, z))) {
        // The size is known now: the window fits the picture as it would
        // have, had it been known at once.
        OnUpdate(nullptr, 0, nullptr);
        ResizeParentToFit();
        if (m_pFrame)
            m_pFrame->PlaceFittingView();
        m_bSurfaceValid = false;
    }
    int from, to;
    if (!m_loading.TakeNewRows(*load, from, to))
        return;
    if (!IsSurfaceValid()) {
        if (QWidget* viewport = GetViewport())
            viewport->update();
        return;
    }
    // Drawn onto the surface and shown at once, as a step is.
    CClientDC dc(this);
    OnPrepareDC(&dc, nullptr);
    int zoomedTop, zoomedBottom;
    ZoomedSpan(from, to, z, zoomedTop, zoomedBottom);
    // Below 1:1 a zoomed row at the band's old edge is only now complete.
    if (z.Below1())
        zoomedTop = std::max(0, zoomedTop - 1);
    if (dc.IntersectClipRect(0, zoomedTop, ZoomedLength(size.cx, z), zoomedBottom + 1))
        OnDraw(&dc);
}

BOOL CMorvaneView::OnKeyDown(UINT nChar)
{
    if (nChar != VK_ESCAPE || !IsLoading())
        return FALSE;
    // Nothing has changed yet: the document closes without a question,
    // and this view with it.
    GetDocument()->OnCloseDocument();
    return TRUE;
}

void CMorvaneView::OnUpdateNeedsPicture(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!IsLoading());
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
    // A read that goes with its window takes its progress with it.
    if (IsLoading())
        if (CMDIFrameWnd* main = AfxGetMDIFrame())
            main->ShowIdleMessage();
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
    const ZoomFactor z = GetZoom();
    return CPoint(ZoomedToPicture(point.x, z), ZoomedToPicture(point.y, z));
}

std::vector<CPoint> CMorvaneView::ZoomedFeedbackPath() const
{
    std::vector<CPoint> path = m_gestures.FeedbackPath();
    const ZoomFactor z = GetZoom();
    if (!z.IsOne())
        for (CPoint& p : path)
            p = CPoint(PictureToZoomed(p.x, z), PictureToZoomed(p.y, z));
    return path;
}

void CMorvaneView::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (IsLoading())
        return;
    m_gestures.LButtonDown(nFlags, PreparePoint(point));
}

void CMorvaneView::OnMouseMove(UINT nFlags, CPoint point)
{
    UpdateCursor(point);
    if (!GestureHasCapture())
        return;
    m_gestures.MouseMove(nFlags, PreparePoint(point));
}

void CMorvaneView::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (!GestureHasCapture())
        return;
    m_gestures.LButtonUp(nFlags, PreparePoint(point));
    UpdateCursor(point);
}

void CMorvaneView::UpdateCursor(CPoint point)
{
    // The cross-hair where a press takes hold of the picture, and all
    // through a drag; beside the picture, or while it is read, the arrow.
    const CSize size = GetDocument() ? GetDocument()->GetImageSize() : CSize();
    const ZoomFactor z = GetZoom();
    const CPoint scroll = GetScrollPosition();
    const CPoint at(point.x + scroll.x, point.y + scroll.y);
    const bool onPicture = at.x >= 0 && at.y >= 0 && at.x < ZoomedLength(size.cx, z) && at.y < ZoomedLength(size.cy, z);
    SetViewCursor(GestureHasCapture() || (onPicture && !IsLoading()) ? IDC_CROSS : IDC_ARROW);
}

void CMorvaneView::OnToolPointA()
{
    m_gestures.SetTool(ToolGestures::modePointA);
}
void CMorvaneView::OnToolScale()
{
    m_gestures.SetTool(ToolGestures::modeScale);
}
void CMorvaneView::OnToolPointB()
{
    m_gestures.SetTool(ToolGestures::modePointB);
}
void CMorvaneView::OnToolCurve()
{
    m_gestures.SetTool(ToolGestures::modeCurve);
}
void CMorvaneView::OnScaleGrow()
{
    m_gestures.ScaleGrow();
}
void CMorvaneView::OnScaleShrink()
{
    m_gestures.ScaleShrink();
}

void CMorvaneView::OnUpdateScaleGrow(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_gestures.CanScale() && !IsLoading());
}

void CMorvaneView::OnUpdateScaleShrink(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_gestures.CanScale() && !IsLoading());
}

void CMorvaneView::OnEditUndo()
{
    m_gestures.EditUndo();
}

bool CMorvaneView::CanMoveInHistory()
{
    return GetDocument() && GetDocument()->GetWorkImage() && !IsLoading() && !GestureHasCapture();
}

void CMorvaneView::GoToStep(std::size_t steps)
{
    if (!CanMoveInHistory() || !StepHistory::GoTo(*GetDocument(), steps))
        return;
    GestureRepaint();
}

void CMorvaneView::OnFileSaveSteps()
{
    std::string path;
    std::string problem;
    if (GetDocument() && AfxGetApp()->PromptFileName(true, EditorText::SaveStepsTitle, EditorText::StepsFilter, path) &&
        !StepHistory::SaveSteps(*GetDocument(), path, &problem))
        AfxMessageBox(problem, MB_ICONEXCLAMATION);
}

void CMorvaneView::OnFileApplySteps()
{
    std::string path;
    if (!CanMoveInHistory() ||
        !AfxGetApp()->PromptFileName(false, EditorText::ApplyStepsTitle, EditorText::StepsFilter, path))
        return;
    std::string problem;
    if (!StepHistory::ApplySteps(*GetDocument(), path, &problem))
        AfxMessageBox(problem, MB_ICONEXCLAMATION);
    GestureRepaint();
}

void CMorvaneView::OnStepBack()
{
    if (CanMoveInHistory() && StepHistory::Position(*GetDocument()) > 0)
        GoToStep(StepHistory::Position(*GetDocument()) - 1);
}

void CMorvaneView::OnStepForward()
{
    if (CanMoveInHistory())
        GoToStep(StepHistory::Position(*GetDocument()) + 1);
}

void CMorvaneView::OnUpdateStepBack(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanMoveInHistory() && StepHistory::Position(*GetDocument()) > 0);
}

void CMorvaneView::OnUpdateStepForward(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanMoveInHistory() && StepHistory::Position(*GetDocument()) < StepHistory::Length(*GetDocument()));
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

void CMorvaneView::CollectWritten()
{
    CMorvaneDoc* doc = GetDocument();
    WorkImage* image = doc ? doc->GetWorkImage() : nullptr;
    if (!image)
        return;
    // Rows are bottom-up in the work image, top-down on screen.
    const WorkImage::PixelRect written = image->TakeWrittenRect();
    if (written.Empty())
        return;
    WrittenHint hint;
    hint.rect = CRect{written.left, image->height - 1 - written.top, written.right + 1, image->height - written.bottom};
    doc->UpdateAllViews(nullptr, kHintWritten, &hint);
}

CRect CMorvaneView::TakeOutdated()
{
    CollectWritten();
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
    const std::vector<CPoint> path = ZoomedFeedbackPath();
    if (path != m_shownPath) {
        // Inverting the old lines again gives back the picture under them.
        DrawFeedback(&dc, m_shownPath);
        DrawFeedback(&dc, path);
        m_shownPath = path;
    }
    if (outdated.IsRectEmpty())
        return;
    // The zoomed pixels that show the outdated picture pixels, rounded outwards.
    const ZoomFactor z = GetZoom();
    int left, right, top, bottom;
    ZoomedSpan(outdated.left, outdated.right, z, left, right);
    ZoomedSpan(outdated.top, outdated.bottom, z, top, bottom);
    if (dc.IntersectClipRect(left, top, right, bottom))
        OnDraw(&dc);
}

CSize CMorvaneView::FullClientSize() const
{
    auto* area = qobject_cast<QAbstractScrollArea*>(GetSafeHwnd());
    return area ? CSize(area->contentsRect().width(), area->contentsRect().height()) : CSize();
}

void CMorvaneView::SetZoomStep(int step)
{
    m_bOpeningZoom = false;
    ApplyZoom(step, std::nullopt, true);
}

void CMorvaneView::SetZoomStep(int step, CPoint anchor)
{
    m_bOpeningZoom = false;
    ApplyZoom(step, anchor, true);
}

void CMorvaneView::OnFitRoom(CSize room)
{
    const CSize size = GetDocument() ? GetDocument()->GetImageSize() : CSize();
    if (!m_bOpeningZoom || size.cx <= 0 || size.cy <= 0)
        return;
    const int step = size.cx <= room.cx && size.cy <= room.cy ? ZoomStepOne()
                                                              : ZoomStepToFit(size.cx, size.cy, room.cx, room.cy);
    ApplyZoom(step, CPoint(), false);
    ScrollToPosition(CPoint());
}

void CMorvaneView::ApplyZoom(int step, std::optional<CPoint> anchor, bool follow)
{
    step = std::clamp(step, 0, static_cast<int>(ZoomSteps().size()) - 1);
    if (step == m_nZoomStep)
        return;
    const ZoomFactor from = GetZoom();
    const ZoomFactor to = ZoomSteps()[static_cast<std::size_t>(step)];
    const auto centre = [this] {
        const QWidget* viewport = GetViewport();
        return viewport ? CPoint(viewport->width() / 2, viewport->height() / 2) : CPoint();
    };
    // The picture point under the anchor, in picture pixels.
    const CPoint pos = GetScrollPosition();
    const CPoint before = anchor.value_or(centre());
    const double px = (pos.x + before.x + 0.5) * from.den / from.num;
    const double py = (pos.y + before.y + 0.5) * from.den / from.num;
    m_nZoomStep = step;
    CMorvaneDoc* doc = GetDocument();
    WorkImage* image = doc ? doc->GetWorkImage() : nullptr;
    if (image && to.Below1())
        CollectWritten();
    m_picture.Rezoom(image, to);
    OnUpdate(nullptr, 0, nullptr);
    if (follow && m_pFrame && m_pFrame->FollowsView())
        m_pFrame->FitToView();
    const CPoint after = anchor.value_or(centre());
    ScrollToPosition(CPoint(static_cast<int>(std::lround(px * to.num / to.den - after.x - 0.5)),
                            static_cast<int>(std::lround(py * to.num / to.den - after.y - 0.5))));
    // Everything on the surface is at the old zoom.
    m_bSurfaceValid = false;
    m_shownPath.clear();
    if (QWidget* viewport = GetViewport())
        viewport->update();
}

void CMorvaneView::OnViewZoomFit()
{
    const CSize size = GetDocument() ? GetDocument()->GetImageSize() : CSize();
    // A window that follows its view fits into the room it may grow to.
    const CSize client = m_pFrame && m_pFrame->FollowsView() ? m_pFrame->GetViewRoom() : FullClientSize();
    SetZoomStep(ZoomStepToFit(size.cx, size.cy, client.cx, client.cy), CPoint());
    ScrollToPosition(CPoint());
}

void CMorvaneView::OnViewZoomActual()
{
    SetZoomStep(ZoomStepOne());
}

void CMorvaneView::OnViewZoomIn()
{
    SetZoomStep(m_nZoomStep + 1);
}

void CMorvaneView::OnViewZoomOut()
{
    SetZoomStep(m_nZoomStep - 1);
}

void CMorvaneView::OnUpdateViewZoomIn(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nZoomStep + 1 < static_cast<int>(ZoomSteps().size()));
}

void CMorvaneView::OnUpdateViewZoomOut(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nZoomStep > 0);
}

void CMorvaneView::OnUpdateIndicatorZoom(CCmdUI* pCmdUI)
{
    pCmdUI->Enable();
    pCmdUI->SetText(ZoomText(GetZoom()));
}

BOOL CMorvaneView::OnMouseWheel(UINT nFlags, short zDelta, CPoint point)
{
    if (!(nFlags & MK_CONTROL))
        return FALSE;
    // One step a notch (120); finer wheels add up to notches.
    m_nWheelDelta += zDelta;
    const int notches = m_nWheelDelta / 120;
    m_nWheelDelta -= notches * 120;
    if (notches != 0)
        SetZoomStep(m_nZoomStep + notches, point);
    return TRUE;
}
