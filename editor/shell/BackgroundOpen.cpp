#include "BackgroundOpen.h"

#include "EditorText.h"
#include "MorvaneDoc.h"
#include "MorvaneView.h"
#include "PictureLoad.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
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

struct Opening {
    std::uint64_t id = 0;
    CMorvaneDoc* doc = nullptr;  // the document whose window stands
    std::string path;
    std::atomic<bool> posted{false};  // a call to handle() is on its way
    Clock::time_point lastShown{};
    // Last, so that it goes first: its worker ends before the rest.
    std::unique_ptr<PictureLoad> load;
};

std::vector<std::unique_ptr<Opening>>& openings()
{
    static std::vector<std::unique_ptr<Opening>> list;
    return list;
}

std::function<void(CMorvaneDoc*, bool)>& endHandler()
{
    static std::function<void(CMorvaneDoc*, bool)> handler;
    return handler;
}

std::uint64_t progressShownFor = 0;  // whose progress the status bar shows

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

Opening* find(std::uint64_t id)
{
    for (const auto& opening : openings())
        if (opening->id == id)
            return opening.get();
    return nullptr;
}

// Whether the document of the read is still open and still waits for it.
bool alive(const Opening& opening)
{
    if (!opening.doc || !AfxGetApp())
        return false;
    const std::vector<CDocument*> docs = AfxGetApp()->GetOpenDocuments();
    return std::find(docs.begin(), docs.end(), opening.doc) != docs.end() &&
           opening.doc->GetPictureLoad() == opening.load.get();
}

CMorvaneDoc* activeDocument()
{
    CMDIFrameWnd* main = AfxGetMDIFrame();
    CMDIChildWnd* active = main ? main->MDIGetActive() : nullptr;
    return active ? dynamic_cast<CMorvaneDoc*>(active->GetActiveDocument()) : nullptr;
}

void showProgress(Opening& opening)
{
    CMorvaneDoc& doc = *opening.doc;
    doc.UpdateLoadingSize();
    doc.UpdateAllViews(nullptr, CMorvaneView::kHintRowsRead, nullptr);
    int percent = 0;
    opening.load->WithRows([&percent](const PictureLoad::Rows& rows) {
        if (rows.height > 0)
            percent = static_cast<int>(static_cast<std::int64_t>(rows.rowsRead) * 100 / rows.height);
    });
    CMDIFrameWnd* main = AfxGetMDIFrame();
    if (main && activeDocument() == &doc) {
        main->SetMessageText(EditorText::LoadingPercent(percent));
        progressShownFor = opening.id;
    }
}

void handle(std::uint64_t id);

// On the worker: something waits for the main thread.
void wake(Opening& opening, std::uint64_t id)
{
    if (!opening.posted.exchange(true))
        QMetaObject::invokeMethod(
            qApp, [id] { handle(id); }, Qt::QueuedConnection);
}

// The read of id has ended: the document takes the picture, or closes.
void end(std::uint64_t id)
{
    auto& list = openings();
    const auto it = std::find_if(list.begin(), list.end(), [id](const auto& o) { return o->id == id; });
    if (it == list.end())
        return;
    const std::unique_ptr<Opening> opening = std::move(*it);
    list.erase(it);
    CMorvaneDoc* const which = opening->doc;
    CMorvaneDoc* doc = alive(*opening) ? which : nullptr;
    if (!doc)
        return;
    const bool opened = opening->load->Succeeded() != FALSE;
    CMDIFrameWnd* main = AfxGetMDIFrame();
    const bool statusOurs = progressShownFor == id;
    if (opened) {
        doc->TakeLoadedPicture(opening->load->Document());
        doc->SetModifiedFlag(FALSE);
        // Only a picture that opened goes on the recent-file list.
        doc->SetPathName(opening->path.c_str());
        doc->UpdateAllViews(nullptr, CMorvaneView::kHintLoaded, nullptr);
        if (main && !doc->GetLoadWarning().empty())
            main->SetMessageText(doc->GetLoadWarning());
        else if (main && statusOurs)
            main->ShowIdleMessage();
    } else {
        // The reader has said why, as an open in place would have.
        doc->OnCloseDocument();
        doc = nullptr;
        if (main && statusOurs)
            main->ShowIdleMessage();
    }
    if (statusOurs)
        progressShownFor = 0;
    if (endHandler())
        endHandler()(which, opened);
}

void handle(std::uint64_t id)
{
    Opening* opening = find(id);
    if (!opening)
        return;
    opening->posted = false;
    opening->load->RunPendingCalls();
    // The box may have run events that ended the read.
    opening = find(id);
    if (!opening)
        return;
    if (opening->load->IsDone()) {
        end(id);
        return;
    }
    if (!alive(*opening))
        return;  // closed: the worker stops at its next row
    const Clock::duration since = Clock::now() - opening->lastShown;
    if (since < kShowInterval) {
        if (!opening->posted.exchange(true))
            QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kShowInterval - since) +
                                   std::chrono::milliseconds(1),
                               qApp, [id] { handle(id); });
        return;
    }
    opening->lastShown = Clock::now();
    showProgress(*opening);
}

}  // namespace

CDocument* CMorvaneDocTemplate::OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible)
{
    if (!lpszPathName)
        return CMultiDocTemplate::OpenDocumentFile(lpszPathName, bMakeVisible);
    std::unique_ptr<PictureLoad> ahead = takeReadAhead(this, lpszPathName);
    CMDIChildWnd* frame = nullptr;
    CDocument* created = CreateDocumentWithFrame(frame);
    auto* doc = dynamic_cast<CMorvaneDoc*>(created);
    std::unique_ptr<CMorvaneDoc> loader(ahead ? nullptr : dynamic_cast<CMorvaneDoc*>(m_pDocClass->CreateObject()));
    if (!doc || (!ahead && !loader)) {
        if (created)
            DiscardDocument(created, frame);
        return nullptr;
    }
    static std::uint64_t lastId = 0;
    auto opening = std::make_unique<Opening>();
    Opening* o = opening.get();
    const std::uint64_t id = ++lastId;
    o->id = id;
    o->path = AfxCanonicalPath(lpszPathName);
    if (ahead) {
        o->load = std::move(ahead);
        o->load->SetWake([o, id] { wake(*o, id); });
    } else {
        o->load = std::make_unique<PictureLoad>(std::move(loader), lpszPathName, [o, id] { wake(*o, id); });
        o->load->Start();
    }

    if (o->load->WaitFor(openWait)) {
        const bool opened = o->load->Succeeded() != FALSE;
        if (opened)
            doc->TakeLoadedPicture(o->load->Document());
        opening.reset();
        if (!opened) {
            // The reader has said why.
            DiscardDocument(doc, frame);
            return nullptr;
        }
        doc->SetModifiedFlag(FALSE);
        doc->SetPathName(AfxCanonicalPath(lpszPathName).c_str());
        InitialUpdateFrame(frame, doc, bMakeVisible);
        return doc;
    }
    // Still reading: the window stands with what has been read, named
    // after the file but not yet on the recent-file list.
    o->doc = doc;
    doc->BeginLoading(*o->load);
    doc->SetPathName(o->path.c_str(), FALSE);
    openings().push_back(std::move(opening));
    InitialUpdateFrame(frame, doc, bMakeVisible);
    o->lastShown = Clock::now();
    showProgress(*o);
    return doc;
}

void CMorvaneDocTemplate::ReadAhead(const std::string& path)
{
    std::unique_ptr<CMorvaneDoc> loader(dynamic_cast<CMorvaneDoc*>(m_pDocClass->CreateObject()));
    if (!loader)
        return;
    BackgroundOpen::DropReadAhead();
    ReadAheadLoad& ahead = readAhead();
    // Nothing to wake until an open has taken the read over: that open's
    // wait finds whatever happened before.
    ahead.load = std::make_unique<PictureLoad>(std::move(loader), path, std::function<void()>());
    ahead.by = this;
    ahead.path = path;
    ahead.load->Start();
}

namespace BackgroundOpen {

void SetWait(std::chrono::milliseconds wait)
{
    openWait = wait;
}

int Running()
{
    return static_cast<int>(openings().size());
}

void SetEndHandler(std::function<void(CMorvaneDoc* doc, bool opened)> handler)
{
    endHandler() = std::move(handler);
}

BOOL Finish(CMorvaneDoc& doc)
{
    const auto& list = openings();
    const auto it = std::find_if(list.begin(), list.end(), [&doc](const auto& o) { return o->doc == &doc; });
    if (it == list.end())
        return !doc.IsLoading();
    const std::uint64_t id = (*it)->id;
    (*it)->load->Wait();
    // Its boxes ran events of their own, which may have closed the window.
    const Opening* opening = find(id);
    const bool opened = opening && opening->load->Succeeded() != FALSE && alive(*opening);
    end(id);
    return opened;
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

void DropReadAhead()
{
    // Its destructor cancels the read and waits for the worker.
    readAhead() = ReadAheadLoad();
}

void CancelAll()
{
    DropReadAhead();
    std::vector<std::unique_ptr<Opening>> list = std::move(openings());
    openings().clear();
    for (const auto& opening : list) {
        opening->load->Cancel();
        if (alive(*opening))
            opening->doc->OnCloseDocument();
    }
    // Each waits for its worker as it goes.
    list.clear();
}

}  // namespace BackgroundOpen
