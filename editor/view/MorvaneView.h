// The one view of every document type: the picture in a scrolling window
// at the view's own zoom (1:1 when opened), printed scaled to the page, with
// the four mouse tools.
#pragma once

#include "LoadingRows.h"
#include "ToolGestures.h"
#include "ViewZoom.h"
#include "ZoomedPicture.h"
#include "afxdrawdib.h"
#include "afxwin.h"

#include <optional>

class CMorvaneDoc;

class CMorvaneView : public CScrollView, public GestureHost {
    DECLARE_DYNCREATE(CMorvaneView)
public:
    // The hint that the work image wrote a picture rectangle (right and
    // bottom excluded, rows top-down): the views' surfaces and caches are
    // older there.
    static constexpr LPARAM kHintWritten = 1;
    class WrittenHint : public CObject {
    public:
        CRect rect;
    };
    // The hints of a picture read in the background: more rows (or its
    // size) are known, and the document holds the whole picture.
    static constexpr LPARAM kHintRowsRead = 2;
    static constexpr LPARAM kHintLoaded = 3;

    CMorvaneView();
    ~CMorvaneView() override;

    CMorvaneDoc* GetDocument() const;

    void OnDraw(CDC* pDC) override;
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnDestroy() override;

    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    // Escape while the picture is read closes the window and the read.
    BOOL OnKeyDown(UINT nChar) override;
    // Away from 1:1 a page and a line follow the client area.
    void OnSize(UINT nType, int cx, int cy) override;
    // The first window of a picture opens at 1:1 where that shows it whole,
    // else at the largest step that does.
    void OnFitRoom(CSize room) override;

    void OnToolPointA();
    void OnToolScale();
    void OnToolPointB();
    void OnToolCurve();
    void OnScaleGrow();
    void OnScaleShrink();
    void OnUpdateScaleGrow(CCmdUI* pCmdUI);
    void OnUpdateScaleShrink(CCmdUI* pCmdUI);
    void OnEditUndo();
    void OnFileSaveSteps();
    void OnFileApplySteps();
    void OnStepBack();
    void OnStepForward();
    void OnUpdateStepBack(CCmdUI* pCmdUI);
    void OnUpdateStepForward(CCmdUI* pCmdUI);
    void OnViewZoomFit();
    void OnViewZoomActual();
    void OnViewZoomIn();
    void OnViewZoomOut();
    void OnUpdateViewZoomIn(CCmdUI* pCmdUI);
    void OnUpdateViewZoomOut(CCmdUI* pCmdUI);
    void OnUpdateIndicatorZoom(CCmdUI* pCmdUI);
    // Tools, undo, saving, printing and a new window wait for the whole picture.
    void OnUpdateNeedsPicture(CCmdUI* pCmdUI);
    // Strg + wheel zooms around the point under the pointer.
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point) override;

    ZoomFactor GetZoom() const { return ZoomSteps()[static_cast<std::size_t>(m_nZoomStep)]; }
    int GetZoomStep() const { return m_nZoomStep; }
    // Zooms to that step; the picture point under the client point anchor
    // (or the centre) stays where it is. A window that follows its view
    // takes the picture's new size.
    void SetZoomStep(int step, CPoint anchor);
    void SetZoomStep(int step);
    // The picture below 1:1 as it is shown; empty at 1:1 and above.
    const ZoomCache& GetZoomCache() const { return m_picture.Cache(); }

    const ToolGestures& Gestures() const { return m_gestures; }
    // Brings the document to the state after that many of its steps and
    // shows what changed.
    void GoToStep(std::size_t steps);
    HDRAWDIB GetDrawDib() const { return m_hDrawDib; }

    // The gestures' window.
    CMorvaneDoc* GestureDocument() override;
    void GestureSetCapture() override;
    void GestureReleaseCapture() override;
    bool GestureHasCapture() override;
    void GestureRepaint() override;

    DECLARE_MESSAGE_MAP()
private:
    // Client point to picture pixels, with the scroll position and the zoom.
    CPoint PreparePoint(CPoint point);
    // The pointer's shape at that client point.
    void UpdateCursor(CPoint point);
    static void DrawFeedback(CDC* pDC, const std::vector<CPoint>& path);
    // The feedback lines in zoomed pixels, through the centres of their
    // picture pixels.
    std::vector<CPoint> ZoomedFeedbackPath() const;
    // Tells every view on the document the rectangle the work image wrote
    // since it was last asked.
    void CollectWritten();
    // The picture rectangle (right and bottom excluded) whose pixels on this
    // view's surface are older than the work image.
    CRect TakeOutdated();
    // The client area with no scroll bars shown.
    CSize FullClientSize() const;
    // The zoomed picture's size, and a page and a line of it.
    void UpdateScrollSizes();
    // SetZoomStep; without an anchor the centre stays the centre, and
    // follow lets the window take the new size.
    void ApplyZoom(int step, std::optional<CPoint> anchor, bool follow);
    bool IsLoading() const;
    // The history may move: a picture, and no gesture holding the mouse.
    bool CanMoveInHistory();
    // Shows what the read has added since the last call.
    void ShowRowsRead();

    HDRAWDIB m_hDrawDib = nullptr;
    ToolGestures m_gestures;
    // The feedback lines as they stand on the surface, and the picture
    // pixels the surface shows older than the work image.
    std::vector<CPoint> m_shownPath;
    CRect m_outdated;
    int m_nZoomStep = ZoomStepOne();
    ZoomedPicture m_picture;
    LoadingRows m_loading;  // while the picture is read
    int m_nWheelDelta = 0;  // wheel turns short of one notch
    // The window is still to choose its opening zoom from the room it gets.
    bool m_bOpeningZoom = false;
};
