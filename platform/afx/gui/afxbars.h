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
class CMiniDockFrame;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    ~CControlBar() override;
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle);
    void EnableDocking(DWORD dwDockStyle);
    virtual BOOL IsVisible() const;
    virtual void SetVisible(BOOL bShow);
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
    CToolBar();
    ~CToolBar() override;
    BOOL Create(CFrameWnd* pParent, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    BOOL LoadToolBar(UINT nIDResource);
    QToolBar* GetToolBar() const;
    // The toolbar's buttons, in order; null entries are separators.
    const std::vector<QAction*>& GetButtons() const { return m_buttons; }
    QAction* GetButton(UINT nID) const;

    // Undocked, the bar lives in a window of its own with a caption; it is
    // undocked by dragging its handle away from the frame's edges.
    BOOL IsFloating() const { return m_bFloating; }
    // Floats the bar at a point of the screen, in the rows it had when it
    // floated last (one row the first time).
    void FloatAt(QPoint globalTopLeft);
    void DockAt(Qt::ToolBarArea area);
    CMiniDockFrame* GetFloatingFrame() const;
    BOOL IsVisible() const override;
    void SetVisible(BOOL bShow) override;

private:
    // Where a bar released at a point of the screen docks; none when the
    // point is not at an edge of the frame's window area.
    Qt::ToolBarArea DockAreaAt(QPoint globalPos) const;
    void OnDragEnded();

    std::vector<QAction*> m_buttons;
    QPointer<CMiniDockFrame> m_pFloatFrame;
    bool m_bFloating = false;
    Qt::ToolBarArea m_lastArea = Qt::TopToolBarArea;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    ~CStatusBar() override;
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
