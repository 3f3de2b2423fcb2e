// One line on standard error that says what a long run is doing (loading,
// which step, saving), for a user watching a terminal. It appears only when
// the run has taken a second, only on a terminal (a pipe or a file gets
// nothing of it), and is gone again when the run ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class BatchProgress {
public:
    // Shows nothing unless fd is a terminal.
    explicit BatchProgress(int fd, std::chrono::milliseconds delay = std::chrono::seconds(1));
    ~BatchProgress();
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;

    // What the run is doing now.
    void SetPhase(std::string text);
    // Writes a message of its own line to the same stream, the progress
    // line out of its way.
    void Print(const std::string& text);

private:
    void Run();
    // With m_mutex held.
    void Clear();
    void Write(const std::string& text) const;

    const int m_fd;
    bool m_bTerminal;
    const std::chrono::steady_clock::time_point m_shownFrom;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_strPhase;
    bool m_bChanged = false;
    bool m_bShown = false;
    bool m_bStop = false;
    std::thread m_thread;
};
