#include "PictureLoad.h"

#include "Image.h"
#include "MorvaneDoc.h"
#include "afxmsgbox.h"

namespace {

std::function<void(const PictureLoad::Rows&)>& rowsReadHook()
{
    static std::function<void(const PictureLoad::Rows&)> hook;
    return hook;
}

}  // namespace

void PictureLoad::SetRowsReadHook(std::function<void(const Rows& rows)> hook)
{
    rowsReadHook() = std::move(hook);
}

PictureLoad::PictureLoad(std::unique_ptr<CMorvaneDoc> loader, std::string path, std::function<void()> wake)
    : m_pLoader(std::move(loader)), m_strPath(std::move(path)), m_wake(std::move(wake)),
      m_progress([this](const Image& image, std::uint32_t top, std::uint32_t bottom) { RowsRead(image, top, bottom); },
                 [this] { RowsMoving(); })
{
    m_pLoader->SetLoadProgress(&m_progress);
}

PictureLoad::~PictureLoad()
{
    if (m_worker.joinable()) {
        Cancel();
        Wait();
        m_worker.join();
    }
}

void PictureLoad::Start()
{
    m_worker = std::thread([this] { Run(); });
}

void PictureLoad::SetWake(std::function<void()> wake)
{
    const std::lock_guard<std::mutex> lock(m_wakeMutex);
    m_wake = std::move(wake);
}

void PictureLoad::Wake()
{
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
    m_pLoader->SetLoadProgress(nullptr);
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
    m_changed.wait(lock, [this] { return m_bShown; });
    m_pPendingShow = nullptr;
    return m_nShownResult;
}

void PictureLoad::RunPendingCalls()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A box shown here runs an event loop of its own, which may come here
    // again: the one box is shown once.
    if (!m_pPendingShow || m_bShowing || m_bShown)
        return;
    const std::function<int()>* show = m_pPendingShow;
    m_bShowing = true;
    lock.unlock();
    const int result = IsCancelled() ? IDOK : (*show)();
    lock.lock();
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
        lock.unlock();
        RunPendingCalls();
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

void PictureLoad::Cancel()
{
    m_progress.Cancel();
    m_changed.notify_all();
}

void PictureLoad::RowsRead(const Image& image, std::uint32_t top, std::uint32_t bottom)
{
    {
        const std::lock_guard<std::mutex> lock(m_rowsMutex);
        m_rows.width = static_cast<int>(image.GetWidth());
        m_rows.height = static_cast<int>(image.GetHeight());
        m_rows.rowsRead = static_cast<int>(bottom - top);
        if (image.GetBitsPerPixel() == 24 && image.GetBits()) {
            m_rows.bits = image.GetBits();
            m_rows.stride = image.GetRowBytes();
            m_rows.top = static_cast<int>(top);
            m_rows.bottom = static_cast<int>(bottom);
        }
    }
    Wake();
    if (rowsReadHook()) {
        Rows rows;
        WithRows([&rows](const Rows& now) { rows = now; });
        rowsReadHook()(rows);
    }
}

void PictureLoad::RowsMoving()
{
    const std::lock_guard<std::mutex> lock(m_rowsMutex);
    m_rows.bits = nullptr;
    m_rows.top = m_rows.bottom = 0;
}
