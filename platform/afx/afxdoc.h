// The document's file life: open through Serialize on a loading archive,
// save through a storing archive, and the modified flag.
#pragma once

#include "afxfile.h"

#include <functional>
#include <string>

class CDocument : public CObject {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument() = default;
    ~CDocument() override = default;

    virtual void Serialize(CArchive& ar);
    virtual void DeleteContents() {}
    virtual BOOL OnNewDocument();
    // DeleteContents, then Serialize on a loading archive unless the file is
    // empty. Every failure is reported and returns FALSE; the caller then
    // discards the document.
    virtual BOOL OnOpenDocument(const char* lpszPathName);
    // Serialize on a storing archive into a temporary file beside the target,
    // which replaces the target only when everything was written.
    virtual BOOL OnSaveDocument(const char* lpszPathName);

    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
    BOOL IsModified() const { return m_bModified; }

    const std::string& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const char* lpszPathName) { m_strPathName = lpszPathName ? lpszPathName : ""; }
    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& title) { m_strTitle = title; }

protected:
    // Runs write on a storing archive over a temporary file in the target's
    // folder and renames it into place. Any exception (a CUserException is
    // one that has been shown already) leaves the old file untouched, is
    // reported and gives FALSE.
    BOOL SaveThroughTemporaryFile(const char* lpszPathName, const std::function<void(CArchive&)>& write);
    virtual void ReportSaveLoadException(const char* lpszPathName, CException* e, BOOL bSaving);

private:
    BOOL m_bModified = FALSE;
    std::string m_strPathName;
    std::string m_strTitle;
};
