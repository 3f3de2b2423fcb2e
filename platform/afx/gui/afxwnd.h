// Windows of the framework: the window object over its Qt widget, and the
// frame that routes commands to its active view.
#pragma once

#include "afxcmd.h"
#include "afxdoc.h"
#include "afxids.h"
#include "afxres.h"

#include <QPointer>
#include <QWidget>

#include <string>

class CFrameWnd;
class CView;

// Window and bar styles the programs pass.
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | 0x0400;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | 0x0200;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0040;

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    QWidget* GetSafeHwnd() const { return m_pWidget; }
    static CWnd* FromWidget(const QWidget* widget);

    BOOL ShowWindow(int nCmdShow);
    void UpdateWindow();
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void DragAcceptFiles(BOOL bAccept = TRUE);
    void GetClientRect(CRect* rect) const;

    CFrameWnd* GetParentFrame() const;
    virtual void OnDestroy() {}

protected:
    // Takes the widget as this window's own; it is deleted with the window.
    void Attach(QWidget* widget);
    // Lets the widget go without deleting it, hidden: Qt deletes it once the
    // event being handled has returned, since a window may be destroyed from
    // inside one of its own events (its close box, its system menu).
    void ReleaseWidgetLater();

    QPointer<QWidget> m_pWidget;
};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    virtual CView* GetActiveView() const { return m_pActiveView; }
    virtual CDocument* GetActiveDocument() const;
    void SetActiveView(CView* pView) { m_pActiveView = pView; }

    BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI, bool bProbe = false) override;

    // The framework's help commands.
    void OnHelp();
    void OnContextHelp();
    void OnHelpFinder();

    DECLARE_MESSAGE_MAP()
protected:
    // This frame's own map, then the application.
    BOOL RouteToSelfAndApp(UINT nID, int nCode, CCmdUI* pCmdUI, bool bProbe);

    CView* m_pActiveView = nullptr;
};
