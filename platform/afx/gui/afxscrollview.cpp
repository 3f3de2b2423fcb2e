#include "afxwidgets.h"

#include <QScrollBar>

#include <algorithm>

// ---------------------------------------------------------------------------
// CScrollView

IMPLEMENT_DYNAMIC(CScrollView, CView)

CScrollView::CScrollView() = default;
CScrollView::~CScrollView() = default;

BEGIN_MESSAGE_MAP(CScrollView, CView)
END_MESSAGE_MAP()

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
    QScrollBar* h = area->horizontalScrollBar();
    QScrollBar* v = area->verticalScrollBar();
    // The client area without the bars decides whether they are needed: the
    // viewport of the moment may be smaller only because they show now.
    QSize client = area->maximumViewportSize();
    const QSize full = client;
    for (int pass = 0; pass < 2; ++pass) {
        const bool wide = m_totalLog.cx > client.width();
        const bool tall = m_totalLog.cy > client.height();
        client = full - QSize(tall ? v->sizeHint().width() : 0, wide ? h->sizeHint().height() : 0);
    }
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

void CScrollView::ResizeParentToFit()
{
    if (m_pFrame)
        m_pFrame->RequestFitToView();
}

void CScrollView::OnFitRoom(CSize) {}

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
