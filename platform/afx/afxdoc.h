// The document's file life: open through Serialize on a loading archive,
// save through a storing archive, and the modified flag.
#pragma once

#include "afxcmd.h"
#include "afxfile.h"

#include <functional>
#include <string>
#include <vector>

class CDocTemplate;
class CDocument;
class CView;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    virtual void Serialize(CArchive& ar);
    virtual void DeleteContents() {}
    virtual BOOL OnNewDocument();
    // Puts back, and tells of, the old bytes a killed save left beside the
    // file; then DeleteContents, then Serialize on a loading archive unless
    // the file is empty. Every failure is reported and returns FALSE; the
    // caller then discards the document.
    virtual BOOL OnOpenDocument(const char* lpszPathName);
    // A document whose file is still being read in the background waits
    // here until it is; FALSE when the read failed or was cancelled, and the
    // document is gone then. Every other document is open already.
    virtual BOOL FinishOpening() { return TRUE; }
    // Serialize on a storing archive through SaveThroughTemporaryFile.
    virtual BOOL OnSaveDocument(const char* lpszPathName);

    // Hands the contents to a new, empty document of another type, which
    // then saves them as its own; FALSE when they cannot move.
    virtual BOOL MoveContentsTo(CDocument& other);

    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
    BOOL IsModified() const { return m_bModified; }

    const std::string& GetPathName() const { return m_strPathName; }
    // Also sets the title to the file's name and, with bAddToMRU, puts the
    // path on the recent-file list.
    virtual void SetPathName(const char* lpszPathName, BOOL bAddToMRU = TRUE);
    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const std::string& title);

    // Asks whether to save a modified document: TRUE when it may be closed.
    virtual BOOL SaveModified();
    // Saves under path, or under a name the user chooses when path is null;
    // with bReplace the document takes the new name.
    virtual BOOL DoSave(const char* lpszPathName, BOOL bReplace = TRUE);
    BOOL DoFileSave();
    virtual void OnCloseDocument();

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    const std::vector<CView*>& GetViews() const { return m_viewList; }
    // Calls OnUpdate of every view on the document but pSender (all of
    // them when it is null), with the hint. Defined with the views.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);
    void AddView(CView* pView);
    void RemoveView(CView* pView);

    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();

    CDocTemplate* m_pDocTemplate = nullptr;

    DECLARE_MESSAGE_MAP()

protected:
    // Runs write on a storing archive over a CMirrorFile of the path, which
    // puts the file in place only when all of it was written. Any exception
    // (a CUserException is one that has been shown already) is reported,
    // naming the path, and gives FALSE; the old file is then as it was
    // (a device or FIFO has taken what was written). Like an open, it first
    // puts right what a killed save of the file left.
    BOOL SaveThroughTemporaryFile(const char* lpszPathName, const std::function<void(CArchive&)>& write);
    virtual void ReportSaveLoadException(const char* lpszPathName, CException* e, BOOL bSaving);

private:
    std::vector<CView*> m_viewList;
    BOOL m_bModified = FALSE;
    std::string m_strPathName;
    std::string m_strTitle;
};
