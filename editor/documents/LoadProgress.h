// An open that reports its rows as the reader finishes them and that another
// thread can stop. The document's open takes one (CMorvaneDoc::SetLoadProgress);
// without one it runs as it always has.
#pragma once

#include "afxexcept.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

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
    // as the whole picture; a file shown in passes (PassDone) reports its
    // rows after the last pass. The first call, once the picture's rows
    // exist, may report no rows at all: it tells the size.
    using RowsRead = std::function<void(const Image& image, std::uint32_t top, std::uint32_t bottom)>;
    // Called on the reading thread just before the rows reported so far
    // move or are freed (the open has read them all, has failed or was
    // cancelled): whoever looks at them from another thread stops here.
    using MovingRows = std::function<void()>;

    // Called on the reading thread when the picture shows whole before its
    // last pass (PassDone): every row holds the pass's pixels, none final.
    using PassShown = std::function<void(const Image& image)>;

    explicit LoadProgress(RowsRead rowsRead = {}, MovingRows rowsMoving = {}, PassShown passShown = {})
        : m_rowsRead(std::move(rowsRead)), m_rowsMoving(std::move(rowsMoving)), m_passShown(std::move(passShown))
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

    // A picture shown whole several times, each time finer: a progressive
    // JPEG's scans, an interlaced PNG's passes. number counts the passes
    // shown, count is how many the file has (0 where it does not say),
    // percent how far the read is; the last one holds the final pixels.
    struct Pass {
        int number = 0;
        int count = 0;
        int percent = 0;
        bool final = false;
    };
    // For readers: every row of image holds the pixels of pass; the last
    // pass is reported as the whole picture's rows read, the others to
    // PassShown. Throws LoadCancelledException once Cancel has been called.
    void PassDone(const Image& image, std::uint32_t height, const Pass& pass);
    // The pass last reported, for RowsRead on the reading thread; number 0
    // while the rows come one band at a time.
    const Pass& LastPass() const { return m_pass; }

    // From any thread: a window has shown the first rows. A reader holds
    // back what would slow them (the prefetch of the rest of its pages)
    // until then.
    void FirstRowsShown() { m_firstRowsShown.store(true, std::memory_order_relaxed); }
    bool AreFirstRowsShown() const { return m_firstRowsShown.load(std::memory_order_relaxed); }

    // Whoever looks at the reported rows from another thread holds this;
    // a reader holds it (BeginRewrite) while it writes rows it has
    // reported before, as the next pass does.
    std::mutex& ShownRowsMutex() const { return m_shownRows; }
    void BeginRewrite() const { m_shownRows.lock(); }
    void EndRewrite() const { m_shownRows.unlock(); }
    // For the document's open: the rows are about to move or go.
    void RowsMoving() const
    {
        if (m_rowsMoving)
            m_rowsMoving();
    }

private:
    RowsRead m_rowsRead;
    MovingRows m_rowsMoving;
    PassShown m_passShown;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_firstRowsShown{false};
    Pass m_pass;
    mutable std::mutex m_shownRows;
};

// Whether a reader that must work through the whole picture to show it
// between its passes (a progressive JPEG's output pass) shows this one: only
// when what it read since it last did cost at least twice as much as
// showing does, so that showing adds at most half to the read. The first is
// always shown. Costs in one unit of the reader's choosing, from the file's
// content alone, so that a file is shown in the same passes every time.
class PassPacing {
public:
    explicit PassPacing(std::uint64_t showingCost) : m_showingCost(showingCost) {}
    bool Worth(std::uint64_t readCost) const { return !m_shown || readCost - m_readAtShown >= 2 * m_showingCost; }
    void Shown(std::uint64_t readCost)
    {
        m_shown = true;
        m_readAtShown = readCost;
    }

private:
    std::uint64_t m_showingCost;
    std::uint64_t m_readAtShown = 0;
    bool m_shown = false;
};
