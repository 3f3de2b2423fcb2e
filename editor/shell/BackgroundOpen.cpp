#include "BackgroundOpen.h"

#include "EditorText.h"
#include "JpegSettingsDlg.h"
#include "MorvaneDoc.h"
#include "MorvaneView.h"

#include <QApplication>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for an ordinary picture to open whole, as it always has;
// short enough that a big one shows its first rows before a viewer would.
std::chrono::milliseconds openWait{100};
// Rows and progress are shown at most this often.
constexpr std::chrono::milliseconds kShowInterval{40};

std::uint64_t progressShownFor = 0;  // whose read's progress the status bar shows

// A read started before its open, with whose template and file.
struct ReadAheadLoad {
    const CDocTemplate* by = nullptr;
    std::string path;
    std::unique_ptr<PictureLoad> load;
};

ReadAheadLoad& readAhead()
{
    static ReadAheadLoad ahead;
    return ahead;
}

std::unique_ptr<PictureLoad> takeReadAhead(const CDocTemplate* by, const std::string& path)
{
    ReadAheadLoad& ahead = readAhead();
    if (!ahead.load || ahead.by != by || ahead.path != path)
        return nullptr;
    ahead.by = nullptr;
    ahead.path.clear();
    return std::move(ahead.load);
}

CMorvaneDoc* activeDocument()
{
    CMDIFrameWnd* main = AfxGetMDIFrame();
    CMDIChildWnd* active = main ? main->MDIGetActive() : nullptr;
    return active ? dynamic_cast<CMorvaneDoc*>(active->GetActiveDocument()) : nullptr;
}

void showProgress(CMorvaneDoc& doc)
{
    PictureLoad& load = *doc.GetPictureLoad();
    load.shownAt = Clock::now();
    doc.UpdateLoadingSize();
    doc.UpdateAllViews(nullptr, CMorvaneView::kHintRowsRead, nullptr);
    std::string text;
    load.WithRows([&text](const PictureLoad::Rows& rows) {
        const int percent = rows.height > 0
                                ? static_cast<int>(static_cast<std::int64_t>(rows.rowsRead) * 100 / rows.height)
                                : 0;
        const LoadProgress::Pass& pass = rows.pass;
        text = pass.number > 0 ? EditorText::LoadingPass(pass.percent, pass.number, pass.count)
                               : EditorText::LoadingPercent(percent);
    });
    CMDIFrameWnd* main = AfxGetMDIFrame();
    if (main && activeDocument() == &doc) {
        main->SetMessageText(text);
        progressShownFor = load.Id();
    }
}

// The read of doc has ended: the document takes the picture, or closes.
void end(CMorvaneDoc& doc)
{
    const bool statusOurs = progressShownFor == doc.GetPictureLoad()->Id();
    if (statusOurs)
        progressShownFor = 0;
    CMDIFrameWnd* main = AfxGetMDIFrame();
    if (!doc.EndLoading()) {
        // Closed and gone.
        if (main && statusOurs)
            main->ShowIdleMessage();
        return;
    }
    doc.UpdateAllViews(nullptr, CMorvaneView::kHintLoaded, nullptr);
    if (main && !doc.GetLoadWarning().empty())
        main->SetMessageText(doc.GetLoadWarning());
    else if (main && statusOurs)
        main->ShowIdleMessage();
}

void handle(const CMorvaneDoc::Handle& handle);

// What the worker's wake posts: the document, if it still lives, does what
// waits.
std::function<void()> wakeFor(const CMorvaneDoc::Handle& doc)
{
    return [doc] {
        QMetaObject::invokeMethod(
            qApp, [doc] { handle(doc); }, Qt::QueuedConnection);
    };
}

void handle(const CMorvaneDoc::Handle& handle)
{
    CMorvaneDoc* doc = CMorvaneDoc::FromHandle(handle);
    if (!doc || !doc->IsLoading())
        return;
    doc->GetPictureLoad()->RunPendingCalls();
    // The box may have run events that closed the document or ended the read.
    doc = CMorvaneDoc::FromHandle(handle);
    if (!doc || !doc->IsLoading())
        return;
    PictureLoad& load = *doc->GetPictureLoad();
    if (load.IsDone()) {
        end(*doc);
        return;
    }
    const Clock::duration since = Clock::now() - load.shownAt;
    if (since < kShowInterval) {
        if (load.ClaimWake())
            QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kShowInterval - since) +
                                   std::chrono::milliseconds(1),
                               qApp, [handle] { ::handle(handle); });
        return;
    }
    showProgress(*doc);
}

}  // namespace

CDocument* CMorvaneDocTemplate::CreateNewDocument()
{
    CDocument* doc = CMultiDocTemplate::CreateNewDocument();
    if (auto* jpeg = dynamic_cast<CMorvaneDocJpg*>(doc))
        jpeg->SetSaveHandler(SaveJpegThroughSettingsDialog);
    return doc;
}

std::unique_ptr<PictureLoad> CMorvaneDocTemplate::StartReading(const std::string& path)
{
    std::unique_ptr<CMorvaneDoc> loader(dynamic_cast<CMorvaneDoc*>(m_pDocClass->CreateObject()));
    if (!loader)
        return nullptr;
    // Nothing to wake until a document shows the read: it sets its own.
    return CMorvaneDoc::StartReading(std::move(loader), path, nullptr, m_rowsReadHook);
}

CDocument* CMorvaneDocTemplate::OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible)
{
    if (!lpszPathName)
        return CMultiDocTemplate::OpenDocumentFile(lpszPathName, bMakeVisible);
    const std::string path = AfxCanonicalPath(lpszPathName);
    std::unique_ptr<PictureLoad> load = takeReadAhead(this, path);
    if (!load)
        load = StartReading(lpszPathName);
    // Without a thread of its own the picture is read in place, as it
    // always was: slower to show, but it opens.
    if (!load)
        return CMultiDocTemplate::OpenDocumentFile(lpszPathName, bMakeVisible);
    CMDIChildWnd* frame = nullptr;
    CDocument* created = CreateDocumentWithFrame(frame);
    auto* doc = dynamic_cast<CMorvaneDoc*>(created);
    if (!doc) {
        if (created)
            DiscardDocument(created, frame);
        return nullptr;
    }
    load->SetWake(wakeFor(doc->GetHandle()));

    if (load->WaitFor(openWait)) {
        const bool opened = load->Succeeded() != FALSE;
        if (opened)
            doc->TakeLoadedPicture(static_cast<CMorvaneDoc&>(load->Document()));
        load.reset();
        if (!opened) {
            // The reader has said why.
            DiscardDocument(doc, frame);
            return nullptr;
        }
        doc->SetModifiedFlag(FALSE);
        doc->SetPathName(path.c_str());
        InitialUpdateFrame(frame, doc, bMakeVisible);
        return doc;
    }
    // Still reading: the window stands with what has been read, named
    // after the file but not yet on the recent-file list.
    doc->BeginLoading(std::move(load));
    doc->SetPathName(path.c_str(), FALSE);
    InitialUpdateFrame(frame, doc, bMakeVisible);
    showProgress(*doc);
    return doc;
}

void CMorvaneDocTemplate::ReadAhead(const std::string& path)
{
    BackgroundOpen::DropReadAhead();
    std::unique_ptr<PictureLoad> load = StartReading(path);
    // Without a thread the open reads the file when it comes.
    if (!load)
        return;
    ReadAheadLoad& ahead = readAhead();
    ahead.load = std::move(load);
    ahead.by = this;
    ahead.path = path;
}

namespace BackgroundOpen {

void SetWait(std::chrono::milliseconds wait)
{
    openWait = wait;
}

int Running()
{
    int running = PictureLoad::AbandonedRunning();
    if (CWinApp* app = AfxGetApp())
        for (CDocument* open : app->GetOpenDocuments())
            if (auto* doc = dynamic_cast<CMorvaneDoc*>(open); doc && doc->IsLoading())
                ++running;
    return running;
}

bool WorthReadingAhead(const std::string& path)
{
    // About 16 megapixels of JPEG, or 1.3 of an uncompressed picture.
    constexpr std::uintmax_t kMostBytes = std::uintmax_t{4} << 20;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    return !error && bytes <= kMostBytes;
}

bool ReadAheadHoldsAMessage()
{
    const ReadAheadLoad& ahead = readAhead();
    return ahead.load && ahead.load->HoldsABox();
}

void DropReadAhead()
{
    // Its destructor cancels the read and waits for the worker.
    readAhead() = ReadAheadLoad();
}

void CancelAll()
{
    DropReadAhead();
    if (CWinApp* app = AfxGetApp()) {
        std::vector<CMorvaneDoc::Handle> loading;
        for (CDocument* open : app->GetOpenDocuments())
            if (auto* doc = dynamic_cast<CMorvaneDoc*>(open); doc && doc->IsLoading())
                loading.push_back(doc->GetHandle());
        // Each abandons its read as it goes.
        for (const CMorvaneDoc::Handle& handle : loading)
            if (CMorvaneDoc* doc = CMorvaneDoc::FromHandle(handle))
                doc->OnCloseDocument();
    }
    PictureLoad::EndAbandoned();
}

}  // namespace BackgroundOpen
