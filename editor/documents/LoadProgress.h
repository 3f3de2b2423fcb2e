// An open that reports its rows as the reader finishes them and that another
// thread can stop. The document's open takes one (CMorvaneDoc::SetLoadProgress);
// without one it runs as it always has.
#pragma once

#include "afxexcept.h"

#include <atomic>
#include <cstdint>
#include <functional>

class Image;

// Ends a cancelled open. It is a user exception, so the framework abandons
// the open without a message and discards what was read.
class LoadCancelledException : public CUserException {
    DECLARE_DYNAMIC(LoadCancelledException)
};

class LoadProgress {
public:
    // Called on the reading thread whenever more rows are finished: rows top
    // to bottom - 1 of the picture as shown (row 0 at the top) hold their
    // final pixels in image's rows (bottom row first, in the file's depth,
    // with its palette). The band only grows: from the top for files that
    // store the top row first, from the bottom for the others, and it ends
    // as the whole picture. The first call, once the picture's rows exist,
    // may report no rows at all: it tells the size.
    using RowsRead = std::function<void(const Image& image, std::uint32_t top, std::uint32_t bottom)>;
    // Called on the reading thread just before the rows reported so far
    // move or are freed (the open has read them all, has failed or was
    // cancelled): whoever looks at them from another thread stops here.
    using MovingRows = std::function<void()>;

    explicit LoadProgress(RowsRead rowsRead = {}, MovingRows rowsMoving = {})
        : m_rowsRead(std::move(rowsRead)), m_rowsMoving(std::move(rowsMoving))
    {}
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

    // From any thread, at any time: the open ends at its next row report, or
    // at the end of its read, with nothing kept. A cancel that comes after
    // the open has returned is the caller's to act on.
    void Cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool IsCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    // Throws LoadCancelledException once Cancel has been called.
    void ThrowIfCancelled() const;

    // For readers: the first rows of the file are finished, counted in the
    // file's order (topFirst: the top row comes first in the file); height
    // is the picture's.
    void RowsDone(const Image& image, std::uint32_t height, std::uint32_t rows, bool topFirst);
    // For the document's open: the rows are about to move or go.
    void RowsMoving() const
    {
        if (m_rowsMoving)
            m_rowsMoving();
    }

private:
    RowsRead m_rowsRead;
    MovingRows m_rowsMoving;
    std::atomic<bool> m_cancelled{false};
};
