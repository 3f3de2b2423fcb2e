// The application object, document templates and the command line.
#pragma once

#include "afxwnd.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QImage;
class QPrinter;

class CMDIChildWnd;

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);
    ~CDocTemplate() override;

    BOOL GetDocString(std::string& rString, DocStringIndex index) const;
    UINT GetResourceId() const { return m_nIDResource; }
    // Whether the path ends with one of the template's extensions (its filter
    // extension lists them separated by ';'), without regard to case.
    bool MatchesExtension(const std::string& path) const;
    // The first of them: what a name saved without one gets.
    std::string GetDefaultExtension() const;

    virtual CDocument* OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible = TRUE);
    // A new document of the template's class, not yet on its list; null
    // when it cannot be made. Every document the template makes comes from
    // here, so a template of its own can prepare them.
    virtual CDocument* CreateNewDocument();
    // A new document of the template's class on its list, with a frame
    // and view not yet shown; null when either cannot be made.
    CDocument* CreateDocumentWithFrame(CMDIChildWnd*& pFrame);
    // Takes back what CreateDocumentWithFrame made: frame, view and document go.
    void DiscardDocument(CDocument* pDoc, CMDIChildWnd* pFrame);
    CMDIChildWnd* CreateNewFrame(CDocument* pDoc);
    void InitialUpdateFrame(CMDIChildWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    void RemoveDocument(CDocument* pDoc);
    const std::vector<CDocument*>& GetDocuments() const { return m_docList; }
    // Saves another template's document under path as one of this
    // template's: its contents move into a new document of this type, which
    // takes the old one's windows, its place and the name; the old one is
    // deleted. Nothing when the document cannot hand its contents over.
    std::optional<BOOL> SaveAsOwnType(CDocument& doc, const std::string& path);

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
    ~CMultiDocTemplate() override;
};

class CCommandLineInfo {
public:
    enum {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppUnregister,
        FileNothing = -1
    } m_nShellCommand = FileNew;
    CCommandLineInfo();
    virtual ~CCommandLineInfo();
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    std::string m_strFileName;
    // Files named after the first one (a desktop hands over every file it
    // opens with the program): opened too, after it.
    std::vector<std::string> m_moreFileNames;
    std::string m_strPrinterName;
    std::string m_strDriverName;
    std::string m_strPortName;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;

private:
    int m_nPrintToArgs = 0;
};

// The full path of a file, with links resolved where they exist: the name
// an open document goes by.
std::string AfxCanonicalPath(const std::string& path);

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
    // The template that opens the file (canonical path): the first whose
    // extensions match, else the first; null without templates. A program
    // whose files say what they are overrides it to look into them.
    virtual CDocTemplate* GetTemplateFor(const std::string& path) const;
    std::vector<CDocument*> GetOpenDocuments() const;
    // Asks about every modified document; FALSE when the user cancels.
    BOOL SaveAllModified();
    void CloseAllDocuments();

    void AddToRecentFileList(const std::string& path);
    const std::vector<std::string>& GetRecentFiles() const { return m_recentFiles; }
    std::string GetProfilePath() const;
    // An entry of the profile's section, nDefault where it holds none (or
    // no number); writing returns FALSE when the profile cannot be written.
    UINT GetProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault);
    BOOL WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue);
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

    // Shows the open dialog (or asks the script) with the open filters;
    // false when cancelled.
    bool PromptOpenFileName(std::string& path);
    // The open dialog's filters, the first one chosen when it opens: the
    // templates' in their order.
    virtual std::vector<std::string> GetOpenFilters() const;
    bool PromptSaveFileName(CDocument& doc, std::string& path);
    // A file dialog of the program's own (or the script's answer) with one
    // filter, "Name (*.ext)", and all files; false when cancelled. A name
    // saved without an extension gets the filter's.
    bool PromptFileName(bool save, const std::string& title, const std::string& filter, std::string& path);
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
    void SaveRecentFiles();

    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::vector<std::string> m_recentFiles;
    std::vector<std::string> m_savedRecentFiles;  // what the profile holds, as last read or written
    UINT m_nMaxMRU = 0;
    int m_nWaitCursor = 0;
    std::unique_ptr<QPrinter> m_pPrinter;
    CWinApp* m_pPreviousApp = nullptr;
};

// Bitmaps and icons of the program, by resource id.
std::map<UINT, std::function<QImage()>>& AfxBitmaps();
std::map<UINT, std::function<QImage()>>& AfxIcons();

// The recent-file list is written to the profile on a thread of its own
// (see afxrecent.cpp); this waits until what was handed to it is written.
// Reading the list waits too.
void AfxWaitForProfileWrites();

// The help file's topics: the framework opens the topic of a command id (or
// of 0, the contents) through its services, in the GUI its help viewer.
void AfxShowHelp(const std::string& helpFile, UINT topic);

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
