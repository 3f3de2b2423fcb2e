// The multi-document frames: the main window with its menus, accelerators
// and window commands, and the frame of each document window.
#pragma once

#include "afxwnd.h"

#include <map>
#include <string>
#include <vector>

class QAction;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QSize;
class QStyle;

class CControlBar;
class CMDIFrameWnd;

// A frame inside the main window: one per document window.
class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    ~CMDIChildWnd() override;
    struct CREATESTRUCT {
        DWORD style = 0;
    };
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

    QMdiSubWindow* GetSubWindow() const;
    CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
    UINT GetMenuResourceId() const { return m_nIDResource; }
    void MDIActivate();
    void OnUpdateFrameTitle();
    // Closes the window as the user does: the document is asked to save
    // when this is its last window.
    void CloseFrame();

    // Used by document templates.
    BOOL Create(CMDIFrameWnd* pParent, CView* pView, UINT nIDResource, CDocument* pDoc);
    // The window and its view now show another template's document.
    void AttachDocument(CDocument* pDoc, UINT nIDResource);
    void DestroyWindow();

    // A scroll view asks for its window to be as large as its scroll area
    // (ResizeParentToFit); the window is placed so as it is first shown.
    void RequestFitToView() { m_bFitToView = true; }
    void PlaceFittingView();
    // Whether the window takes its view's new size (a new zoom): neither
    // maximised, minimised, nor sized by the user or the window commands.
    BOOL FollowsView() const;
    // Makes the window as large as its view's scroll area where it is,
    // within the window area: moved towards the top left as far as that
    // needs, and no larger than the area.
    void FitToView();
    // The largest client area the view can have in this window at its
    // place, with no scroll bars.
    CSize GetViewRoom() const;

protected:
    CMDIFrameWnd* m_pMDIFrame = nullptr;
    UINT m_nIDResource = 0;
    CDocument* m_pDocument = nullptr;
    bool m_bFitToView = false;
};

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, void* pContext = nullptr);
    struct CREATESTRUCT {
        DWORD style = 0;
    };
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Runs as the window is created; -1 fails the creation.
    virtual int OnCreate();

    QMainWindow* GetMainWindow() const;
    QMdiArea* GetMdiArea() const { return m_pMdiArea; }
    CMDIChildWnd* MDIGetActive() const;
    std::vector<CMDIChildWnd*> GetChildFrames() const;

    CView* GetActiveView() const override;
    BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI, bool bProbe = false) override;

    void EnableDocking(DWORD dwDockStyle);
    void DockControlBar(CControlBar* pBar);
    void ShowControlBar(CControlBar* pBar, BOOL bShow);
    // The bars a control bar registers as it is created and leaves as it ends.
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
    // The bar whose id is nID, as the view commands name them; null if none.
    CControlBar* GetControlBar(UINT nID) const;

    // The one action of a command, shared by its menu item and its button.
    QAction* ActionFor(UINT nID, const std::string& text);

    // Routes a command as a menu item or toolbar button does: asked for its
    // state first, dropped when disabled. TRUE when it ran.
    BOOL SendCommand(UINT nID);
    // Updates the toolbar buttons from their commands, as on idle; a frame
    // with windows of its own brings them up to date too.
    virtual void OnIdleUpdateCmdUI();
    // The menu bar for the active document's template (or the frame's own).
    void OnUpdateFrameMenu();
    // Puts the recent-file list's names into the menu bar in place of the
    // ones it shows, when the list has changed.
    void UpdateRecentFileMenu();
    // Menu, title and command states follow a child frame that became
    // active or went away.
    void OnActiveChildChanged();
    void UpdateMenuState(QMenu* menu);
    void OnUpdateFrameTitle();
    QMenuBar* GetMenuBar() const;
    // The status bar's message pane shows text while a command is
    // highlighted, the idle prompt otherwise.
    void SetMessageText(const std::string& text);
    void ShowIdleMessage();
    bool IsInContextHelpMode() const { return m_bHelpMode; }
    void SetContextHelpMode(bool on);

    // "Symbolleiste" and "Statusleiste": the bars are this frame's, so a
    // document window leaves these commands to it.
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    void OnBarCheck(UINT nID);

    // Puts a new document window at the next cascade place, as large as its
    // content of the given size and its frame, within the window area.
    void PlaceNewChild(QMdiSubWindow* sub, QSize content);
    // The next cascade place of a new window.
    QPoint NextCascadePlace(const QMdiSubWindow* sub) const;
    // The largest content a window at that place can show within the area.
    QSize ContentRoom(const QMdiSubWindow* sub, QPoint at) const;
    // Makes a document window at `at` as large as its content of the given
    // size and its frame, within the window area: with mayMove it moves
    // towards the top left where it would reach past the area's edge.
    void PlaceChild(QMdiSubWindow* sub, QPoint at, QSize content, bool mayMove);

    void OnWindowNew();
    void OnWindowCascade();
    void OnWindowTile();
    void OnWindowArrange();
    void OnUpdateWindowCommand(CCmdUI* pCmdUI);
    // Closes the main window after asking about every modified document.
    BOOL CloseMainWindow();

    DECLARE_MESSAGE_MAP()
protected:
    void BuildMenuBar(UINT nIDResource);
    void AddMenuItems(QMenu* menu, const std::vector<MenuItemResource>& items);
    void AddWindowList(QMenu* menu);
    // The recent-file list's names, or its greyed placeholder while it is
    // empty, before the action given (at the end when null).
    void AddRecentFileItems(QMenu* menu, const QString& placeholder, QAction* before);
    void StyleMenu(QMenu* menu);
    void ApplyAccelerators(UINT nIDResource);
    void RegisterStatusTips(QAction* action, UINT nID);
    void HandleContextHelp(UINT nID);

    QMdiArea* m_pMdiArea = nullptr;
    UINT m_nIDResource = 0;
    UINT m_nMenuShown = 0;
    std::map<UINT, QAction*> m_actions;  // one action per command id
    std::vector<QAction*> m_accelerators;
    std::vector<CControlBar*> m_bars;
    bool m_bHelpMode = false;
    QPointer<QObject> m_pHelpModeKeys;  // ends the help mode on Escape
    QPointer<QStyle> m_pMenuStyle;
    DWORD m_dwStyle = 0;
    std::string m_strTitle;  // the main window's title as this frame made it
};

// The main window as the multi-document frame it is; null before it exists.
CMDIFrameWnd* AfxGetMDIFrame();
