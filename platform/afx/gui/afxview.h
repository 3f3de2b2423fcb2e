// Views: a document's window contents, its printing, and the scrolling view.
#pragma once

#include "afxdc.h"
#include "afxwnd.h"

#include <QColor>
#include <QImage>

#include <memory>
#include <string>

class QPainter;
class QPrinter;

class CMDIChildWnd;

class CPrintInfo {
public:
    CPrintInfo();
    ~CPrintInfo();

    BOOL m_bPreview = FALSE;
    BOOL m_bDirect = FALSE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    CRect m_rectDraw;
    std::unique_ptr<QPrinter> m_pPrinter;
    std::string m_strOutputFile;  // set when a script prints into a PDF
};

// ---------------------------------------------------------------------------
// Views

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    virtual void OnDraw(CDC* pDC) = 0;
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);

    virtual void OnLButtonDown(UINT nFlags, CPoint point);
    virtual void OnLButtonUp(UINT nFlags, CPoint point);
    virtual void OnMouseMove(UINT nFlags, CPoint point);
    // point is in client coordinates; FALSE leaves the wheel to the scroll bars.
    virtual BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
    // A key pressed in the view (a VK_ code); FALSE leaves it to the scroll bars.
    virtual BOOL OnKeyDown(UINT nChar);
    // The client area is cx × cy now (the scroll bars that show taken off).
    virtual void OnSize(UINT nType, int cx, int cy);

    BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI, bool bProbe = false) override;

    // The framework's print commands.
    void OnFilePrint();
    void OnFilePrintPreview();
    BOOL DoPreparePrinting(CPrintInfo* pInfo);

    // Mouse capture, as the platform gives it to windows.
    void SetCapture();
    static void ReleaseCapture();
    static CView* GetCapture();

    QWidget* GetViewport() const;
    // The pointer's shape over the view: IDC_ARROW or IDC_CROSS.
    void SetViewCursor(LPCSTR cursor);
    // The client-sized surface that device contexts draw on.
    QImage& Surface();
    // What the view shows where it draws nothing: the workspace colour of
    // the main window, so that a picture's edge shows against it.
    QColor GetBackgroundColour() const;
    // Shows that part of the surface at once (all of it when the surface is
    // older than the window).
    void PresentSurface(const QRegion& region);
    // Whether the surface holds the last paint: otherwise the next paint
    // draws it in full.
    bool IsSurfaceValid() const { return m_bSurfaceValid; }
    // An ordinary paint: background, OnPrepareDC, OnDraw.
    void PaintAll();
    bool PrintToPainter(QPainter& painter, QPrinter& printer, CPrintInfo& info);

    void AttachDocument(CDocument* pDoc, CMDIChildWnd* pFrame);
    void Detach();

    DECLARE_MESSAGE_MAP()
protected:
    CDocument* m_pDocument = nullptr;
    CMDIChildWnd* m_pFrame = nullptr;
    QImage m_surface;
    bool m_bSurfaceValid = false;
    LPCSTR m_viewCursor = IDC_ARROW;

    friend class CViewWidget;
};

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    CScrollView();
    ~CScrollView() override;
    // A value each module holds itself: it is compared, never addressed.
    static constexpr CSize sizeDefault{0, 0};

    void SetScrollSizes(int nMapMode, CSize sizeTotal, const CSize& sizePage = sizeDefault,
                        const CSize& sizeLine = sizeDefault);
    CPoint GetScrollPosition() const;
    void ScrollToPosition(CPoint pt);
    // Asks for the document window to be as large as the scroll sizes,
    // within the main window.
    void ResizeParentToFit();
    CSize GetTotalSize() const { return m_totalLog; }
    CSize GetPageSize() const { return m_pageDev; }
    CSize GetLineSize() const { return m_lineDev; }
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
    // The window is about to take the size of the scroll area as a new
    // window does, and its client can be at most room: the view may change
    // its scroll sizes first.
    virtual void OnFitRoom(CSize room);

    DECLARE_MESSAGE_MAP()
protected:
    void UpdateBars();

    int m_nMapMode = MM_TEXT;
    CSize m_totalLog;
    CSize m_pageDev;
    CSize m_lineDev;

    friend class CViewWidget;
};
