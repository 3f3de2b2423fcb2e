// The main window: a multi-document frame with toolbar and status bar.
#pragma once

#include "HistoryBar.h"
#include "afxwin.h"

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate() override;

    CToolBar& GetToolBarControl() { return m_wndToolBar; }
    CStatusBar& GetStatusBarControl() { return m_wndStatusBar; }
    CHistoryBar& GetHistoryBar() { return m_wndHistory; }

    void OnIdleUpdateCmdUI() override;
    void OnViewHistory();
    void OnUpdateViewHistory(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()
protected:
    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    CHistoryBar m_wndHistory;
};

// A document window; nothing of its own.
class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
};
