// A picture file read on a thread of its own into a document of its own,
// while the program's main thread shows the rows read so far and stays free
// to cancel. The worker's message boxes (the reader's errors, the memory
// check) are shown on the main thread, in the order an open in place shows
// them, while the worker waits.
#pragma once

#include "LoadProgress.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CMorvaneDoc;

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
    };

    // wake is called on the worker whenever there is something for the main
    // thread to do (more rows, a message box to show, the end); it must only
    // post, and RunPendingCalls and IsDone then tell what.
    PictureLoad(std::unique_ptr<CMorvaneDoc> loader, std::string path, std::function<void()> wake);
    // Cancels and waits for the worker, showing none of its messages.
    ~PictureLoad();
    PictureLoad(const PictureLoad&) = delete;
    PictureLoad& operator=(const PictureLoad&) = delete;

    void Start();
    // Main thread: wake is called from now on in place of the one before
    // (empty: nothing is called). What was done meanwhile is not told again;
    // WaitFor and IsDone find it.
    void SetWake(std::function<void()> wake);

    // Main thread. Shows the message box the worker waits for, if any.
    void RunPendingCalls();
    // Main thread. Shows the worker's message boxes and waits until the
    // open has ended (true) or a wait of `wait` has passed since the last
    // box (false).
    bool WaitFor(std::chrono::milliseconds wait);
    // Main thread: as WaitFor, without a limit.
    void Wait();

    bool IsDone() const;
    // TRUE once done when the document holds the picture.
    BOOL Succeeded() const { return m_bOpened; }
    // The document the file was read into; the main thread's once done.
    CMorvaneDoc& Document() { return *m_pLoader; }

    // Any thread: the open stops at its next row and shows no more messages.
    void Cancel();
    bool IsCancelled() const { return m_progress.IsCancelled(); }

    // Calls look with the rows read so far; the worker leaves them as they
    // are until look returns.
    template <typename Look>
    void WithRows(Look&& look) const
    {
        const std::lock_guard<std::mutex> lock(m_rowsMutex);
        look(static_cast<const Rows&>(m_rows));
    }

    // For tests: called on the worker after every report of rows, before
    // the read goes on. Set it while no read runs.
    static void SetRowsReadHook(std::function<void(const Rows& rows)> hook);

private:
    void Run();
    int ShowOnMainThread(const std::function<int()>& show);
    void RowsRead(const Image& image, std::uint32_t top, std::uint32_t bottom);
    void RowsMoving();
    void Wake();

    std::unique_ptr<CMorvaneDoc> m_pLoader;
    std::string m_strPath;
    std::mutex m_wakeMutex;
    std::function<void()> m_wake;
    LoadProgress m_progress;
    std::thread m_worker;
    BOOL m_bOpened = FALSE;

    mutable std::mutex m_rowsMutex;
    Rows m_rows;

    // The worker's end, and the one box it waits for.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bDone = false;
    const std::function<int()>* m_pPendingShow = nullptr;
    bool m_bShowing = false;  // the main thread shows it now
    bool m_bShown = false;
    int m_nShownResult = 0;
};
