// The control bars of the main window: toolbar and status bar.
#pragma once

#include "afxwnd.h"

#include <string>
#include <vector>

class QAction;
class QLabel;
class QStatusBar;
class QToolBar;

class CMDIFrameWnd;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    ~CControlBar() override;
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle);
    void EnableDocking(DWORD dwDockStyle);
    BOOL IsVisible() const;
    // The frame goes first: the bar must not reach back into it.
    void ReleaseOwnerFrame() { m_pOwnerFrame = nullptr; }

protected:
    void AttachToFrame(CMDIFrameWnd* frame, QWidget* bar, DWORD dwStyle, UINT nID);

    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    CMDIFrameWnd* m_pOwnerFrame = nullptr;
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    BOOL Create(CFrameWnd* pParent, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    BOOL LoadToolBar(UINT nIDResource);
    QToolBar* GetToolBar() const;
    // The toolbar's buttons, in order; null entries are separators.
    const std::vector<QAction*>& GetButtons() const { return m_buttons; }
    QAction* GetButton(UINT nID) const;

private:
    std::vector<QAction*> m_buttons;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    BOOL Create(CFrameWnd* pParent, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    QStatusBar* GetStatusBar() const;
    // The text of pane n: the message pane (0) or an indicator.
    std::string GetPaneText(int nIndex) const;
    void SetMessageText(const std::string& text);
    // Lights the caps, num and scroll indicators as the keyboard reports.
    void UpdateIndicators();

private:
    std::vector<UINT> m_indicators;
    std::vector<QLabel*> m_panes;
};
