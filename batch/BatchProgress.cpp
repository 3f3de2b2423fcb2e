#include "BatchProgress.h"

#include <system_error>
#include <unistd.h>

namespace {

// Often enough to follow the steps, rarely enough to cost nothing.
constexpr auto kRedraw = std::chrono::milliseconds(100);
// Back to the line's start, and the rest of the line erased.
const char* const kEraseLine = "\r\x1b[K";

}  // namespace

BatchProgress::BatchProgress(int fd, std::chrono::milliseconds delay)
    : m_fd(fd), m_bTerminal(::isatty(fd) == 1), m_shownFrom(std::chrono::steady_clock::now() + delay)
{
    if (!m_bTerminal)
        return;
    // Without a thread (a process limit) the run shows no progress.
    try {
        m_thread = std::thread(&BatchProgress::Run, this);
    } catch (const std::system_error&) {
        m_bTerminal = false;
    }
}

BatchProgress::~BatchProgress()
{
    if (!m_bTerminal)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_bStop = true;
        Clear();
    }
    m_wake.notify_one();
    m_thread.join();
}

void BatchProgress::SetPhase(std::string text)
{
    if (!m_bTerminal)
        return;
    const std::lock_guard lock(m_mutex);
    m_strPhase = std::move(text);
    m_bChanged = true;
}

void BatchProgress::Print(const std::string& text)
{
    const std::lock_guard lock(m_mutex);
    Clear();
    Write(text + "\n");
    m_bChanged = true;  // drawn again below the message
}

void BatchProgress::Run()
{
    std::unique_lock lock(m_mutex);
    if (m_wake.wait_until(lock, m_shownFrom, [this] { return m_bStop; }))
        return;
    while (!m_bStop) {
        if (m_bChanged && !m_strPhase.empty()) {
            Write(kEraseLine + m_strPhase);
            m_bShown = true;
            m_bChanged = false;
        }
        m_wake.wait_for(lock, kRedraw, [this] { return m_bStop; });
    }
}

void BatchProgress::Clear()
{
    if (m_bShown)
        Write(kEraseLine);
    m_bShown = false;
}

void BatchProgress::Write(const std::string& text) const
{
    // Progress is a courtesy: a failed write changes nothing else.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}
