// The windowed part of the framework on Qt Widgets: application, document
// templates, multi-document frames with menus, toolbar and status bar,
// scrolling views, device contexts, printing and help.
#pragma once

#include "afxcmd.h"
#include "afxdoc.h"
#include "afxids.h"
#include "afxmodal.h"
#include "afxmsgbox.h"
#include "afxres.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QPainter;
class QPaintDevice;
class QPrinter;
class QStatusBar;
class QToolBar;
class QWidget;
class QLabel;

class CDC;
class CDocTemplate;
class CFrameWnd;
class CMDIChildWnd;
class CMDIFrameWnd;
class CPrintInfo;
class CView;
class CWinApp;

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


// Mapping modes and raster operations of device contexts.
constexpr int MM_TEXT = 1;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;
constexpr int R2_NOT = 6;
constexpr int R2_COPYPEN = 13;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

struct CRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// ---------------------------------------------------------------------------
// Windows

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
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    void OnBarCheck(UINT nID);

    DECLARE_MESSAGE_MAP()
protected:
    // This frame's own map, then the application.
    BOOL RouteToSelfAndApp(UINT nID, int nCode, CCmdUI* pCmdUI, bool bProbe);

    CView* m_pActiveView = nullptr;
};

// A frame inside the main window: one per document window.
class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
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
    void DestroyWindow();

protected:
    CMDIFrameWnd* m_pMDIFrame = nullptr;
    UINT m_nIDResource = 0;
    CDocument* m_pDocument = nullptr;

    friend class CMDIFrameWnd;
};

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    ~CControlBar() override;
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle);
    void EnableDocking(DWORD dwDockStyle);
    BOOL IsVisible() const;

protected:
    void AttachToFrame(CMDIFrameWnd* frame, QWidget* bar, DWORD dwStyle, UINT nID);

    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    CMDIFrameWnd* m_pOwnerFrame = nullptr;

    friend class CMDIFrameWnd;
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

    // Routes a command as a menu item or toolbar button does: asked for its
    // state first, dropped when disabled. TRUE when it ran.
    BOOL SendCommand(UINT nID);
    // Updates the toolbar buttons from their commands, as on idle.
    void OnIdleUpdateCmdUI();
    // The menu bar for the active document's template (or the frame's own).
    void OnUpdateFrameMenu();
    void UpdateMenuState(QMenu* menu);
    void OnUpdateFrameTitle();
    QMenuBar* GetMenuBar() const;
    // The status bar's message pane shows text while a command is
    // highlighted, the idle prompt otherwise.
    void SetMessageText(const std::string& text);
    void ShowIdleMessage();
    bool IsInContextHelpMode() const { return m_bHelpMode; }
    void SetContextHelpMode(bool on);

    void OnWindowNew();
    void OnWindowCascade();
    void OnWindowTile();
    void OnWindowArrange();
    void OnUpdateWindowCommand(CCmdUI* pCmdUI);
    // Closes the main window after asking about every modified document.
    BOOL CloseMainWindow();

    DECLARE_MESSAGE_MAP()
protected:
    QAction* ActionFor(UINT nID, const std::string& text);
    void BuildMenuBar(UINT nIDResource);
    void AddMenuItems(QMenu* menu, const std::vector<MenuItemResource>& items);
    void ApplyAccelerators(UINT nIDResource);
    void OnSubWindowActivated(QMdiSubWindow* window);
    void RegisterStatusTips(QAction* action, UINT nID);
    void HandleContextHelp(UINT nID);

    QMdiArea* m_pMdiArea = nullptr;
    UINT m_nIDResource = 0;
    UINT m_nMenuShown = 0;
    std::map<UINT, QAction*> m_actions;     // one action per command id
    std::vector<QAction*> m_accelerators;
    std::vector<CControlBar*> m_bars;
    bool m_bHelpMode = false;
    CMDIChildWnd* m_pLastActive = nullptr;

    friend class CFrameWnd;
    friend class CControlBar;
    friend class CMDIChildWnd;
    friend class CToolBar;
    friend class CStatusBar;
    friend class CWinApp;
};

// ---------------------------------------------------------------------------
// Device contexts

class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Drawing onto an image (a view's surface) or through a painter (a
    // printer or the print preview).
    void AttachImage(QImage* image);
    void AttachPainter(QPainter* painter, QPaintDevice* device, bool printing);

    BOOL IsPrinting() const { return m_bPrinting; }
    int SetMapMode(int nMapMode);
    int GetMapMode() const { return m_nMapMode; }
    CSize SetWindowExt(int cx, int cy);
    CSize SetViewportExt(int cx, int cy);
    CPoint SetViewportOrg(int x, int y);
    CPoint SetWindowOrg(int x, int y);
    CPoint GetViewportOrg() const { return m_viewportOrg; }
    int GetDeviceCaps(int nIndex) const;
    void DPtoLP(CPoint* points, int count = 1) const;
    void LPtoDP(CPoint* points, int count = 1) const;
    int SetROP2(int nDrawMode);
    int GetROP2() const { return m_nROP2; }
    CPoint MoveTo(int x, int y);
    // Draws to (x, y), leaving out the end point as the platform does.
    BOOL LineTo(int x, int y);

    // Logical to device, as a transform for drawing through a painter.
    void LogicalToDevice(double& sx, double& sy, double& dx, double& dy) const;
    QImage* GetImage() const { return m_pImage; }
    QPainter* GetPainter() const { return m_pPainter; }
    QPaintDevice* GetDevice() const { return m_pDevice; }

private:
    void AdjustIsotropic();

    QImage* m_pImage = nullptr;
    QPainter* m_pPainter = nullptr;
    QPaintDevice* m_pDevice = nullptr;
    bool m_bPrinting = false;
    int m_nMapMode = MM_TEXT;
    CPoint m_windowOrg;
    CPoint m_viewportOrg;
    CSize m_windowExt{1, 1};
    CSize m_viewportExt{1, 1};
    CSize m_viewportExtAsked{1, 1};
    int m_nROP2 = R2_COPYPEN;
    CPoint m_current;
};

// Draws at once on a view: onto its surface, shown when the object ends.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

private:
    CView* m_pView;
};

// The device context of an ordinary paint.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
};

// ---------------------------------------------------------------------------
// Printing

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
    // The client-sized surface that device contexts draw on.
    QImage& Surface();
    // Shows the surface at once.
    void PresentSurface();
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

    friend class CViewWidget;
};

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    static const CSize sizeDefault;

    void SetScrollSizes(int nMapMode, CSize sizeTotal, const CSize& sizePage = sizeDefault,
                        const CSize& sizeLine = sizeDefault);
    CPoint GetScrollPosition() const;
    void ScrollToPosition(CPoint pt);
    CSize GetTotalSize() const { return m_totalLog; }
    CSize GetPageSize() const { return m_pageDev; }
    CSize GetLineSize() const { return m_lineDev; }
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;

    DECLARE_MESSAGE_MAP()
protected:
    void UpdateBars();

    int m_nMapMode = MM_TEXT;
    CSize m_totalLog;
    CSize m_pageDev;
    CSize m_lineDev;

    friend class CViewWidget;
};

// ---------------------------------------------------------------------------
// Document templates and the application

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);
    ~CDocTemplate() override;

    BOOL GetDocString(std::string& rString, DocStringIndex index) const;
    UINT GetResourceId() const { return m_nIDResource; }
    // Whether the path's extension is this template's, without regard to case.
    bool MatchesExtension(const std::string& path) const;

    virtual CDocument* OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible = TRUE);
    CMDIChildWnd* CreateNewFrame(CDocument* pDoc);
    void InitialUpdateFrame(CMDIChildWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    void RemoveDocument(CDocument* pDoc);
    const std::vector<CDocument*>& GetDocuments() const { return m_docList; }

protected:
    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    std::string m_strDocStrings;
    std::vector<CDocument*> m_docList;
};

class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    using CDocTemplate::CDocTemplate;
};

class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 } m_nShellCommand = FileNew;
    virtual ~CCommandLineInfo() = default;
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    std::string m_strFileName;
    std::string m_strPrinterName;
    std::string m_strDriverName;
    std::string m_strPortName;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;

private:
    int m_nPrintToArgs = 0;
};

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(const char* lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();
    virtual BOOL OnIdle(LONG lCount);

    BOOL Enable3dControls();
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    void AddDocTemplate(CDocTemplate* pTemplate);
    const std::vector<std::unique_ptr<CDocTemplate>>& GetDocTemplates() const { return m_templates; }
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    virtual CDocument* OpenDocumentFile(const char* lpszFileName);
    std::vector<CDocument*> GetOpenDocuments() const;
    // Asks about every modified document; FALSE when the user cancels.
    BOOL SaveAllModified();
    void CloseAllDocuments();

    void AddToRecentFileList(const std::string& path);
    const std::vector<std::string>& GetRecentFiles() const { return m_recentFiles; }
    std::string GetProfilePath() const;
    void WinHelp(DWORD dwData, UINT nCmd = 1);
    std::string GetHelpFilePath() const { return m_pszHelpFilePath; }

    void BeginWaitCursor();
    void EndWaitCursor();

    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();
    void OnAppExit();
    void OnOpenRecentFile(UINT nID);
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
    void OnHelp();

    // Shows the open dialog (or asks the script) with the templates'
    // filters; false when cancelled.
    bool PromptOpenFileName(std::string& path);
    bool PromptSaveFileName(CDocument& doc, std::string& path);
    // Prints or previews a document's first view to the printer settings of
    // the application.
    QPrinter& GetPrinter();

    CFrameWnd* m_pMainWnd = nullptr;
    std::string m_pszAppName;
    std::string m_pszHelpFilePath;
    std::string m_pszExeName;
    int m_nCmdShow = SW_SHOWNORMAL;
    std::vector<std::string> m_arguments;

    DECLARE_MESSAGE_MAP()
protected:
    void LoadRecentFiles();
    void SaveRecentFiles() const;

    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::vector<std::string> m_recentFiles;
    UINT m_nMaxMRU = 0;
    int m_nWaitCursor = 0;
    std::unique_ptr<QPrinter> m_pPrinter;
    CWinApp* m_pPreviousApp = nullptr;
};

// Bitmaps and icons of the program, by resource id.
std::map<UINT, std::function<QImage()>>& AfxBitmaps();
std::map<UINT, std::function<QImage()>>& AfxIcons();

// The help file's topics: the framework opens the topic of a command id (or
// of 0, the contents) in its help viewer.
void AfxShowHelp(const std::string& helpFile, UINT topic);
using HelpHandler = std::function<void(const std::string& helpFile, UINT topic)>;
HelpHandler AfxSetHelpHandler(HelpHandler handler);

// A path shortened for the recent-file list: the file name always, then as
// many of the folders above it as fit in maxLength characters, the rest as
// "…".
std::string AfxAbbreviatePath(const std::string& path, std::size_t maxLength = 40);

// Runs a message or command handler as the message loop does: an exception
// that leaves it is reported in a message box instead of ending the
// program. False when one did.
bool AfxCallReporting(const std::function<void()>& handler);

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Creates the Qt application, runs InitInstance and the message loop.
int AfxWinMain(int argc, char** argv);
// Sets up Qt for a program or test that drives the framework itself.
void AfxInitQt(int& argc, char** argv);
