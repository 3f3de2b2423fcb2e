#include "PictureLoad.h"

#include "Image.h"
#include "afxmsgbox.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace {

std::atomic<std::uint64_t> lastId{0};

// Main thread only.
std::vector<std::unique_ptr<PictureLoad>>& abandoned()
{
    static std::vector<std::unique_ptr<PictureLoad>> loads;
    return loads;
}

}  // namespace

PictureLoad::PictureLoad(std::unique_ptr<CDocument> loader, std::string path, std::function<void()> wake,
                         RowsReadHook rowsRead)
    : m_pLoader(std::move(loader)), m_strPath(std::move(path)), m_id(++lastId), m_rowsReadHook(std::move(rowsRead)),
      m_wake(std::move(wake)),
      m_progress([this](const Image& image, std::uint32_t top, std::uint32_t bottom) { RowsRead(image, top, bottom); },
                 [this] { RowsMoving(); }, [this](const Image& image) { RowsRead(image, 0, image.GetHeight()); })
{}

PictureLoad::~PictureLoad()
{
    if (m_worker.joinable()) {
        Cancel();
        Wait();
        m_worker.join();
    }
}

bool PictureLoad::Start()
{
    try {
        m_worker = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void PictureLoad::SetWake(std::function<void()> wake)
{
    const std::lock_guard<std::mutex> lock(m_wakeMutex);
    m_wake = std::move(wake);
    m_bWoken = false;
}

void PictureLoad::Wake()
{
    if (m_bWoken.exchange(true))
        return;
    // wake only posts: holding the lock while it does cannot block for long.
    const std::lock_guard<std::mutex> lock(m_wakeMutex);
    if (m_wake)
        m_wake();
}

void PictureLoad::Run()
{
    AfxSetThreadMessageBoxRelay([this](const std::function<int()>& show) { return ShowOnMainThread(show); });
    const BOOL opened = m_pLoader->OnOpenDocument(m_strPath.c_str());
    AfxSetThreadMessageBoxRelay(nullptr);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bOpened = opened && !IsCancelled();
        m_bDone = true;
    }
    m_changed.notify_all();
    Wake();
}

int PictureLoad::ShowOnMainThread(const std::function<int()>& show)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (IsCancelled())
        return IDOK;
    m_pPendingShow = &show;
    m_bShown = false;
    lock.unlock();
    m_changed.notify_all();
    Wake();
    lock.lock();
    // A cancelled read shows nothing more, whether or not the main thread
    // still looks at it.
    m_changed.wait(lock, [this] { return m_bShown || (IsCancelled() && !m_bShowing); });
    m_pPendingShow = nullptr;
    return m_bShown ? m_nShownResult : IDOK;
}

void PictureLoad::RunPendingCalls()
{
    m_bWoken = false;
    std::unique_lock<std::mutex> lock(m_mutex);
    // A box shown here runs an event loop of its own, which may come here
    // again: the one box is shown once.
    if (!m_pPendingShow || m_bShowing || m_bShown)
        return;
    const std::function<int()>* show = m_pPendingShow;
    m_bShowing = true;
    ++m_nWaiting;
    lock.unlock();
    const int result = IsCancelled() ? IDOK : (*show)();
    lock.lock();
    --m_nWaiting;
    m_bShowing = false;
    m_bShown = true;
    m_nShownResult = result;
    lock.unlock();
    m_changed.notify_all();
}

bool PictureLoad::WaitFor(std::chrono::milliseconds wait)
{
    auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool ended = m_changed.wait_until(
            lock, until, [this] { return m_bDone || (m_pPendingShow && !m_bShowing && !m_bShown); });
        if (m_bDone)
            return true;
        if (!ended)
            return false;
        ++m_nWaiting;
        lock.unlock();
        RunPendingCalls();
        lock.lock();
        --m_nWaiting;
        // The user may have taken a while over the box: what follows it
        // gets the whole wait again.
        until = std::chrono::steady_clock::now() + wait;
    }
}

void PictureLoad::Wait()
{
    while (!WaitFor(std::chrono::hours(1))) {}
}

bool PictureLoad::IsDone() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_bDone;
}

bool PictureLoad::HoldsABox() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_pPendingShow && !m_bShowing && !m_bShown;
}

void PictureLoad::Cancel()
{
    m_progress.Cancel();
    {
        // Under the lock, so that a worker about to wait for a box sees it.
        const std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_changed.notify_all();
}

void PictureLoad::RowsRead(const Image& image, std::uint32_t top, std::uint32_t bottom)
{
    // The readers take the profile in before the rows; one after them (a
    // BMP's) shows only with the whole picture.
    std::unique_ptr<DisplayColour> colour;
    if (!m_colourMade && !image.GetMetadata().iccProfile.empty())
        colour = DisplayColour::ForProfile(image.GetMetadata().iccProfile);
    {
        const std::lock_guard<std::mutex> lock(m_progress.ShownRowsMutex());
        const LoadProgress::Pass& pass = m_progress.LastPass();
        if (!m_colourMade) {
            m_colour = std::move(colour);
            m_colourMade = true;
            m_rows.colour = m_colour.get();
        }
        m_rows.width = static_cast<int>(image.GetWidth());
        m_rows.height = static_cast<int>(image.GetHeight());
        // A pass before the last shows every row, none of them final.
        m_rows.rowsRead = pass.number > 0 && !pass.final ? 0 : static_cast<int>(bottom - top);
        m_rows.pass = pass;
        if (image.GetBitsPerPixel() == 24 && image.GetBits()) {
            m_rows.bits = image.GetBits();
            m_rows.stride = image.GetRowBytes();
            m_rows.top = static_cast<int>(top);
            m_rows.bottom = static_cast<int>(bottom);
        }
    }
    Wake();
    if (m_rowsReadHook) {
        Rows rows;
        WithRows([&rows](const Rows& now) { rows = now; });
        m_rowsReadHook(rows);
    }
}

void PictureLoad::RowsMoving()
{
    const std::lock_guard<std::mutex> lock(m_progress.ShownRowsMutex());
    m_rows.bits = nullptr;
    m_rows.top = m_rows.bottom = 0;
}

void PictureLoad::Abandon(std::unique_ptr<PictureLoad> load)
{
    if (!load)
        return;
    load->Cancel();
    load->SetWake(nullptr);
    abandoned().push_back(std::move(load));
    ReapAbandoned();
}

void PictureLoad::ReapAbandoned()
{
    auto& loads = abandoned();
    // Only a read whose worker has ended and that nothing further up the
    // stack waits in goes; the rest at a later call.
    std::vector<std::unique_ptr<PictureLoad>> ended;
    for (auto& load : loads) {
        bool idle = false;
        {
            const std::lock_guard<std::mutex> lock(load->m_mutex);
            idle = load->m_bDone && load->m_nWaiting == 0;
        }
        if (idle)
            ended.push_back(std::move(load));
    }
    std::erase(loads, nullptr);
    // Their destructors join workers that have ended.
    ended.clear();
}

void PictureLoad::EndAbandoned()
{
    std::vector<std::unique_ptr<PictureLoad>> loads = std::move(abandoned());
    abandoned().clear();
    for (const auto& load : loads)
        load->Cancel();
    loads.clear();
}

int PictureLoad::AbandonedRunning()
{
    ReapAbandoned();
    return static_cast<int>(abandoned().size());
}
