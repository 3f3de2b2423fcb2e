// A picture file read on a thread of its own into a document of its own,
// while the program's main thread shows the rows read so far and stays free
// to cancel. The worker's message boxes (the reader's errors, the memory
// check) are shown on the main thread, in the order an open in place shows
// them, while the worker waits.
#pragma once

#include "DisplayColour.h"
#include "LoadProgress.h"
#include "afxdoc.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class PictureLoad {
public:
    // The picture as far as it is read, rows from the top: rows top to
    // bottom - 1 hold their final pixels. bits is null until the first rows
    // of a 24-bit picture are read, and again once the rows move into the
    // work image; the other depths show only their size until they are done.
    struct Rows {
        int width = 0;
        int height = 0;
        const std::uint8_t* bits = nullptr;  // bottom row first, packed (stride bytes a row)
        std::int64_t stride = 0;
        int top = 0;
        int bottom = 0;
        int rowsRead = 0;  // how many rows are final, in every depth
        // While the picture shows whole in passes (a progressive JPEG's
        // scans, an interlaced PNG's): the last one shown; number 0 while
        // the rows come in one band.
        LoadProgress::Pass pass;
        // The conversion the finished picture will be shown through, from
        // the profile the file names before its rows; null for none.
        const DisplayColour* colour = nullptr;
    };

    // Called on the worker after every report of rows, before the read goes
    // on (tests hold the read there).
    using RowsReadHook = std::function<void(const Rows& rows)>;

    // Reads path into loader, a document of its own that nothing else
    // touches until the read is done; the caller gives the loader the
    // progress (Progress) before Start. wake is called on the worker whenever
    // there is something for the main thread to do (more rows, a message box
    // to show, the end), at most once until the main thread calls
    // RunPendingCalls; it must only post, and RunPendingCalls and IsDone
    // then tell what.
    PictureLoad(std::unique_ptr<CDocument> loader, std::string path, std::function<void()> wake,
                RowsReadHook rowsRead = {});
    // Cancels and waits for the worker, showing none of its messages.
    ~PictureLoad();
    PictureLoad(const PictureLoad&) = delete;
    PictureLoad& operator=(const PictureLoad&) = delete;

    // Starts the worker; false, with nothing started, when the system cannot
    // make a thread (a process limit): the caller reads in place instead.
    bool Start();
    // Identifies the read for whoever must tell it apart after it has gone.
    std::uint64_t Id() const { return m_id; }
    LoadProgress& Progress() { return m_progress; }
    // Main thread: wake is called from now on in place of the one before
    // (empty: nothing is called). What was done meanwhile is not told again;
    // WaitFor and IsDone find it.
    void SetWake(std::function<void()> wake);

    // Main thread. Shows the message box the worker waits for, if any; wake
    // is called again from now on.
    void RunPendingCalls();
    // Main thread: a call the main thread has arranged itself stands in for
    // the next wake; false when a wake is on its way already.
    bool ClaimWake() { return !m_bWoken.exchange(true); }
    // Main thread. Shows the worker's message boxes and waits until the
    // open has ended (true) or a wait of `wait` has passed since the last
    // box (false).
    bool WaitFor(std::chrono::milliseconds wait);
    // Main thread: as WaitFor, without a limit.
    void Wait();

    bool IsDone() const;
    // Any thread: the worker waits for the main thread to show its box.
    bool HoldsABox() const;
    // TRUE once done when the document holds the picture.
    BOOL Succeeded() const { return m_bOpened; }
    // The document the file was read into; the main thread's once done.
    CDocument& Document() { return *m_pLoader; }
    // When the main thread last showed the read's progress (its own to set).
    std::chrono::steady_clock::time_point shownAt{};

    // Any thread: the open stops at its next row and shows no more messages.
    void Cancel();
    bool IsCancelled() const { return m_progress.IsCancelled(); }

    // Calls look with the rows read so far; the worker leaves them as they
    // are until look returns.
    template <typename Look>
    void WithRows(Look&& look) const
    {
        const std::lock_guard<std::mutex> lock(m_progress.ShownRowsMutex());
        look(static_cast<const Rows&>(m_rows));
    }

    // Main thread: a read whose document has gone. It is cancelled and kept
    // until its worker has ended, without blocking the main thread on it
    // (the worker may be inside a slow read, or this read's Wait may be
    // running further up the stack).
    static void Abandon(std::unique_ptr<PictureLoad> load);
    // Main thread: cancels every abandoned read and waits for their workers
    // (the program ends).
    static void EndAbandoned();
    // Main thread: how many abandoned reads still have a worker.
    static int AbandonedRunning();

private:
    static void ReapAbandoned();

    void Run();
    int ShowOnMainThread(const std::function<int()>& show);
    void RowsRead(const Image& image, std::uint32_t top, std::uint32_t bottom);
    void RowsMoving();
    void Wake();

    std::unique_ptr<CDocument> m_pLoader;
    std::string m_strPath;
    std::uint64_t m_id;
    RowsReadHook m_rowsReadHook;
    std::mutex m_wakeMutex;
    std::function<void()> m_wake;
    std::atomic<bool> m_bWoken{false};  // a wake is on its way to the main thread
    int m_nWaiting = 0;                 // calls of Wait or RunPendingCalls under way
    LoadProgress m_progress;
    std::thread m_worker;
    BOOL m_bOpened = FALSE;

    Rows m_rows;  // under the progress's ShownRowsMutex
    // Made on the worker at the first rows, read under the same mutex.
    std::unique_ptr<DisplayColour> m_colour;
    bool m_colourMade = false;

    // The worker's end, and the one box it waits for.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bDone = false;
    const std::function<int()>* m_pPendingShow = nullptr;
    bool m_bShowing = false;  // the main thread shows it now
    bool m_bShown = false;
    int m_nShownResult = 0;
};
