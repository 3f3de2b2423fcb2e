// The one view of every document type: the picture unscaled in a
// scrolling window, printed scaled to the page, with the four mouse tools.
#pragma once

#include "ToolGestures.h"
#include "afxdrawdib.h"
#include "afxwin.h"

class CMorvaneDoc;

class CMorvaneView : public CScrollView, public GestureHost {
    DECLARE_DYNCREATE(CMorvaneView)
public:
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

    void OnToolPointA();
    void OnToolScale();
    void OnToolPointB();
    void OnToolCurve();
    void OnScaleGrow();
    void OnScaleShrink();
    void OnUpdateScaleGrow(CCmdUI* pCmdUI);
    void OnUpdateScaleShrink(CCmdUI* pCmdUI);
    void OnEditUndo();

    const ToolGestures& Gestures() const { return m_gestures; }
    HDRAWDIB GetDrawDib() const { return m_hDrawDib; }

    // The gestures' window.
    CMorvaneDoc* GestureDocument() override;
    void GestureSetCapture() override;
    void GestureReleaseCapture() override;
    bool GestureHasCapture() override;
    void GestureRepaint() override;

    DECLARE_MESSAGE_MAP()
private:
    // Client point to picture pixels, with the scroll position.
    CPoint PreparePoint(CPoint point);
    static void DrawFeedback(CDC* pDC, const std::vector<CPoint>& path);
    // The picture rectangle (logical, right and bottom excluded) whose
    // pixels on this view's surface are older than the work image.
    CRect TakeOutdated();

    HDRAWDIB m_hDrawDib = nullptr;
    ToolGestures m_gestures;
    // The feedback lines as they stand on the surface, and the picture
    // written by steps in another window on the same document.
    std::vector<CPoint> m_shownPath;
    CRect m_outdated;
};
