#include "afxdoc.h"

#include "afxids.h"
#include "afxmsgbox.h"
#include "afxsave.h"
#include "afxservices.h"
#include "afxtext.h"

#include <new>
#include <string>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::CDocument() = default;
CDocument::~CDocument() = default;

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

void CDocument::SetPathName(const char* lpszPathName, BOOL bAddToMRU)
{
    m_strPathName = lpszPathName ? lpszPathName : "";
    const std::size_t slash = m_strPathName.find_last_of('/');
    SetTitle(slash == std::string::npos ? m_strPathName : m_strPathName.substr(slash + 1));
    if (bAddToMRU && !m_strPathName.empty())
        AfxGetServices().AddToRecentFiles(m_strPathName);
}

void CDocument::SetTitle(const std::string& title)
{
    m_strTitle = title;
    AfxGetServices().TitleChanged(*this);
}

void CDocument::AddView(CView* pView)
{
    m_viewList.push_back(pView);
}

void CDocument::RemoveView(CView* pView)
{
    std::erase(m_viewList, pView);
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    std::string name = m_strTitle.empty() ? m_strPathName : m_strTitle;
    switch (AfxMessageBox(AfxText::WithName(AfxText::SaveChanges, name), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
    }
}

BOOL CDocument::DoFileSave()
{
    return DoSave(m_strPathName.empty() ? nullptr : m_strPathName.c_str());
}

BOOL CDocument::DoSave(const char* lpszPathName, BOOL bReplace)
{
    std::string name = lpszPathName ? lpszPathName : "";
    if (name.empty()) {
        name = m_strPathName;
        if (!AfxGetServices().PromptSaveName(*this, name))
            return FALSE;
        // After this, a document of the chosen type may stand in this one's
        // place and this one be gone.
        if (bReplace)
            if (const std::optional<BOOL> saved = AfxGetServices().SaveAsOtherType(*this, name))
                return *saved;
    }
    if (!OnSaveDocument(name.c_str()))
        return FALSE;
    if (bReplace)
        SetPathName(name.c_str());
    return TRUE;
}

BOOL CDocument::MoveContentsTo(CDocument&)
{
    return FALSE;
}

void CDocument::OnCloseDocument()
{
    AfxGetServices().CloseDocument(*this);
}

void CDocument::OnFileClose()
{
    if (!SaveModified())
        return;
    OnCloseDocument();
}

void CDocument::OnFileSave()
{
    DoFileSave();
}

void CDocument::OnFileSaveAs()
{
    DoSave(nullptr);
}

void CDocument::Serialize(CArchive&) {}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

namespace {

// Puts right what a killed save of the file left, and says so.
void RecoverInterruptedSave(const char* lpszPathName)
{
    const AfxInterruptedSave left = AfxRecoverInterruptedSave(lpszPathName);
    if (left.outcome == AfxInterruptedSave::restored)
        AfxMessageBox(AfxText::WithName(AfxText::InterruptedSaveRestored, lpszPathName), MB_ICONEXCLAMATION);
    else if (left.outcome == AfxInterruptedSave::kept)
        AfxMessageBox(AfxText::WithNames(AfxText::InterruptedSaveKept, lpszPathName, left.copyPath),
                      MB_ICONEXCLAMATION);
}

}  // namespace

BOOL CDocument::OnOpenDocument(const char* lpszPathName)
{
    RecoverInterruptedSave(lpszPathName);
    CFileException fileError;
    CFile file;
    if (!file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &fileError)) {
        ReportSaveLoadException(lpszPathName, &fileError, FALSE);
        return FALSE;
    }
    DeleteContents();
    SetModifiedFlag(TRUE);  // dirty while loading, so a half-loaded document is never taken as clean
    try {
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
        if (file.GetLength() != 0)
            Serialize(ar);
        ar.Close();
        file.Close();
    } catch (CException* e) {
        file.Abort();
        DeleteContents();
        ReportSaveLoadException(lpszPathName, e, FALSE);
        e->Delete();
        return FALSE;
    } catch (const std::bad_alloc&) {
        file.Abort();
        DeleteContents();
        CMemoryException memory;
        ReportSaveLoadException(lpszPathName, &memory, FALSE);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const char* lpszPathName)
{
    if (!SaveThroughTemporaryFile(lpszPathName, [this](CArchive& ar) { Serialize(ar); }))
        return FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::SaveThroughTemporaryFile(const char* lpszPathName, const std::function<void(CArchive&)>& write)
{
    RecoverInterruptedSave(lpszPathName);
    CMirrorFile file;
    CFileException error;
    if (!file.Open(lpszPathName, CFile::modeCreate | CFile::modeWrite, &error)) {
        ReportSaveLoadException(lpszPathName, &error, TRUE);
        return FALSE;
    }
    try {
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        write(ar);
        ar.Close();
        file.Close();
    } catch (CException* e) {
        file.Abort();
        if (!e->IsKindOf(RUNTIME_CLASS(CUserException)))
            ReportSaveLoadException(lpszPathName, e, TRUE);
        e->Delete();
        return FALSE;
    } catch (const std::bad_alloc&) {
        file.Abort();
        CMemoryException memory;
        ReportSaveLoadException(lpszPathName, &memory, TRUE);
        return FALSE;
    }
    return TRUE;
}

void CDocument::ReportSaveLoadException(const char* lpszPathName, CException* e, BOOL bSaving)
{
    std::string text;
    if (e && e->IsKindOf(RUNTIME_CLASS(CUserException)))
        return;
    if (e && e->IsKindOf(RUNTIME_CLASS(CMemoryException))) {
        text = AfxText::OutOfMemory;
    } else if (e && e->IsKindOf(RUNTIME_CLASS(CFileException))) {
        auto* fileError = static_cast<CFileException*>(e);
        if (fileError->m_strFileName.empty() && lpszPathName)
            fileError->m_strFileName = lpszPathName;
        text = fileError->ErrorText();
    } else if (e && e->IsKindOf(RUNTIME_CLASS(CArchiveException)) &&
               static_cast<CArchiveException*>(e)->m_cause != CArchiveException::generic) {
        auto* archiveError = static_cast<CArchiveException*>(e);
        if (archiveError->m_strFileName.empty() && lpszPathName)
            archiveError->m_strFileName = lpszPathName;
        text = archiveError->ErrorText();
    }
    if (text.empty())
        text = bSaving ? AfxText::FailedToSave : AfxText::FailedToOpen;
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}
