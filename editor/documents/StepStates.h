// What a document's history keeps of its steps so that going back restores
// pixels instead of replaying from the opened picture: for each step the
// pixels it changed, as they were before it, and the opened picture's own
// pixels wherever a step has changed them. The kept states stay within a
// memory budget; past it the oldest are dropped, and going back to before
// them replays from the opened picture.
#pragma once

#include "StepRecord.h"
#include "WorkImage.h"

#include <cstdint>
#include <optional>
#include <vector>

class StepStates {
public:
    // Whether a line of the record changes pixels from the source the way
    // a drag does (its first application saves the source).
    static bool IsGesture(const std::string& line);

    // Before the work image changes for anything but the last step's own
    // gesture going on: keeps what the last step changed (the changed
    // rectangle of the source), unless it is kept already.
    void KeepLast(const WorkImage& image, const StepRecord& record);
    // Before an undo restores: keeps the working pixels it is about to
    // change, as the state of the undo line that is about to be appended.
    void KeepUndo(const WorkImage& image, const StepRecord& record);
    // A step that changes no pixels is about to be appended.
    void KeepNothing(const WorkImage& image, const StepRecord& record);

    // The states of the first steps only: the history went back to there.
    void Truncate(std::size_t steps);
    std::size_t Count() const { return m_entries.size(); }

    // Step n's (1-based) kept pixels; null when dropped or never kept.
    const WorkImage::Patch* Kept(std::size_t step) const;
    bool IsGestureStep(std::size_t step) const { return step <= m_entries.size() && m_entries[step - 1].gesture; }
    // The opened picture's pixels of each tile a step has changed.
    const std::vector<WorkImage::Patch>& Opened() const { return m_opened; }

    // Bytes held, kept states and opened tiles together.
    std::uint64_t Bytes() const { return m_nBytes; }
    // The budget of every document's states; by default a quarter of the
    // machine's memory.
    static void SetBudget(std::uint64_t bytes);
    static std::uint64_t Budget();
    // A document nobody goes back in (morvane-batch's) keeps nothing.
    void StopKeeping() { m_bKeeping = false; }
    // Drops and forgets everything (a new picture).
    void Clear();

private:
    struct Entry {
        bool gesture = false;
        std::optional<WorkImage::Patch> kept;
    };
    void Add(bool gesture, std::optional<WorkImage::Patch> kept);
    // Keeps the opened picture's pixels of the tiles r meets, from the source.
    void KeepOpened(const WorkImage& image, const WorkImage::PixelRect& r);
    void KeepWithinBudget();

    std::vector<Entry> m_entries;
    std::vector<WorkImage::Patch> m_opened;
    std::vector<bool> m_tileOpened;  // per tile of the picture
    std::int64_t m_nTilesAcross = 0;
    std::size_t m_nOldestKept = 0;  // entries before it are dropped
    std::uint64_t m_nBytes = 0;
    bool m_bKeeping = true;
};
