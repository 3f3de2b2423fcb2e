#include "afxwidgets.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>

// ---------------------------------------------------------------------------
// CDocTemplate

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CMultiDocTemplate::~CMultiDocTemplate() = default;

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass),
      m_strDocStrings(AfxLoadString(nIDResource))
{}

CDocTemplate::~CDocTemplate()
{
    for (CDocument* doc : std::vector<CDocument*>(m_docList))
        delete doc;
}

BOOL CDocTemplate::GetDocString(std::string& rString, DocStringIndex index) const
{
    rString = AfxExtractSubString(m_strDocStrings, index);
    return !rString.empty();
}

bool CDocTemplate::MatchesExtension(const std::string& path) const
{
    std::string list;
    GetDocString(list, filterExt);
    for (int i = 0;; ++i) {
        const std::string ext = AfxExtractSubString(list, i, ';');
        if (ext.empty())
            return false;
        if (path.size() >= ext.size() && AfxUpperCase(path.substr(path.size() - ext.size())) == AfxUpperCase(ext))
            return true;
    }
}

std::string CDocTemplate::GetDefaultExtension() const
{
    std::string list;
    GetDocString(list, filterExt);
    return AfxExtractSubString(list, 0, ';');
}

CMDIChildWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc)
{
    auto* main = AfxGetMDIFrame();
    if (!main)
        return nullptr;
    auto* frame = dynamic_cast<CMDIChildWnd*>(m_pFrameClass->CreateObject());
    auto* view = dynamic_cast<CView*>(m_pViewClass->CreateObject());
    if (!frame || !view || !frame->Create(main, view, m_nIDResource, pDoc)) {
        delete view;
        delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CMDIChildWnd* pFrame, CDocument*, BOOL bMakeVisible)
{
    if (CView* view = pFrame->GetActiveView())
        view->OnInitialUpdate();
    pFrame->OnUpdateFrameTitle();
    if (bMakeVisible) {
        pFrame->GetSubWindow()->show();
        pFrame->MDIActivate();
    }
    // The view may have asked for its window to fit it.
    pFrame->PlaceFittingView();
}

CDocument* CDocTemplate::CreateNewDocument()
{
    return dynamic_cast<CDocument*>(m_pDocClass->CreateObject());
}

CDocument* CDocTemplate::CreateDocumentWithFrame(CMDIChildWnd*& pFrame)
{
    pFrame = nullptr;
    CDocument* doc = CreateNewDocument();
    if (!doc)
        return nullptr;
    doc->m_pDocTemplate = this;
    m_docList.push_back(doc);
    pFrame = CreateNewFrame(doc);
    if (!pFrame) {
        RemoveDocument(doc);
        delete doc;
        return nullptr;
    }
    return doc;
}

void CDocTemplate::DiscardDocument(CDocument* pDoc, CMDIChildWnd* pFrame)
{
    pFrame->DestroyWindow();
    RemoveDocument(pDoc);
    delete pDoc;
}

CDocument* CDocTemplate::OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible)
{
    CMDIChildWnd* frame = nullptr;
    CDocument* doc = CreateDocumentWithFrame(frame);
    if (!doc)
        return nullptr;
    const bool opened = lpszPathName ? doc->OnOpenDocument(lpszPathName) : doc->OnNewDocument();
    if (!opened) {
        // The document has reported why.
        DiscardDocument(doc, frame);
        return nullptr;
    }
    if (lpszPathName)
        doc->SetPathName(AfxCanonicalPath(lpszPathName).c_str());
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    std::erase(m_docList, pDoc);
}

std::optional<BOOL> CDocTemplate::SaveAsOwnType(CDocument& doc, const std::string& path)
{
    std::unique_ptr<CDocument> replacement(CreateNewDocument());
    if (!replacement || !doc.MoveContentsTo(*replacement))
        return std::nullopt;
    replacement->m_pDocTemplate = this;
    // The new document saves as its own type (and asks what that type
    // asks); when it does not, the contents go back unchanged.
    if (!replacement->OnSaveDocument(path.c_str())) {
        replacement->MoveContentsTo(doc);
        return FALSE;
    }
    CDocument* saved = replacement.release();
    m_docList.push_back(saved);
    CMDIFrameWnd* main = AfxGetMDIFrame();
    if (main)
        for (CMDIChildWnd* frame : main->GetChildFrames())
            if (frame->GetActiveDocument() == &doc)
                frame->AttachDocument(saved, m_nIDResource);
    saved->SetPathName(path.c_str());
    if (CDocTemplate* old = doc.GetDocTemplate())
        old->RemoveDocument(&doc);
    delete &doc;
    if (main)
        main->OnActiveChildChanged();  // the active window's menu is the new template's
    return TRUE;
}
