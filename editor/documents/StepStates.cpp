#include "StepStates.h"

#include <algorithm>
#include <unistd.h>

namespace {

std::uint64_t defaultBudget()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::uint64_t{1} << 30;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 4;
}

std::uint64_t& budget()
{
    static std::uint64_t bytes = defaultBudget();
    return bytes;
}

}  // namespace

bool StepStates::IsGesture(const std::string& line)
{
    return line.starts_with("a:") || line.starts_with("b:") || line.starts_with("curve:") || line.starts_with("scale:");
}

void StepStates::SetBudget(std::uint64_t bytes)
{
    budget() = bytes;
}

std::uint64_t StepStates::Budget()
{
    return budget();
}

void StepStates::Clear()
{
    m_entries.clear();
    m_opened.clear();
    m_tileOpened.clear();
    m_nOldestKept = 0;
    m_nBytes = 0;
}

void StepStates::Truncate(std::size_t steps)
{
    while (m_entries.size() > steps) {
        if (m_entries.back().kept)
            m_nBytes -= m_entries.back().kept->Bytes();
        m_entries.pop_back();
    }
    m_nOldestKept = std::min(m_nOldestKept, m_entries.size());
}

const WorkImage::Patch* StepStates::Kept(std::size_t step) const
{
    if (step == 0 || step > m_entries.size())
        return nullptr;
    const std::optional<WorkImage::Patch>& kept = m_entries[step - 1].kept;
    return kept ? &*kept : nullptr;
}

void StepStates::Add(bool gesture, std::optional<WorkImage::Patch> kept)
{
    if (kept)
        m_nBytes += kept->Bytes();
    m_entries.push_back(Entry{gesture, std::move(kept)});
    KeepWithinBudget();
}

void StepStates::KeepLast(const WorkImage& image, const StepRecord& record)
{
    // Only the last line can be without its state: every earlier one got
    // its state before the line after it changed the picture.
    const std::vector<std::string>& lines = record.Lines();
    if (!m_bKeeping || m_entries.size() >= lines.size())
        return;
    // Lines that came without a word to the states have none; going back
    // over them replays.
    while (m_entries.size() + 1 < lines.size()) {
        const std::string& line = lines[m_entries.size()];
        // A line that changes how steps sample changes no pixel.
        std::optional<WorkImage::Patch> kept;
        if (line.starts_with("smooth:"))
            kept.emplace();
        m_entries.push_back(Entry{IsGesture(line), std::move(kept)});
    }
    if (!IsGesture(lines.back())) {
        Add(false, WorkImage::Patch{});
        return;
    }
    const WorkImage::PixelRect changed = image.ChangedRect();
    KeepOpened(image, changed);
    Add(true, image.ReadPatch(changed, WorkImage::Buffer::source));
}

void StepStates::KeepUndo(const WorkImage& image, const StepRecord& record)
{
    KeepLast(image, record);
    if (m_bKeeping)
        Add(false, image.ReadPatch(image.ChangedRect(), WorkImage::Buffer::working));
}

void StepStates::KeepNothing(const WorkImage& image, const StepRecord& record)
{
    KeepLast(image, record);
    if (m_bKeeping)
        Add(false, WorkImage::Patch{});
}

void StepStates::KeepOpened(const WorkImage& image, const WorkImage::PixelRect& r)
{
    if (r.Empty())
        return;
    const int side = WorkImage::kTileSide;
    const std::int64_t across = (static_cast<std::int64_t>(image.width) + side - 1) / side;
    if (m_tileOpened.empty()) {
        m_nTilesAcross = across;
        m_tileOpened.assign(
            static_cast<std::size_t>(across * ((static_cast<std::int64_t>(image.height) + side - 1) / side)), false);
    }
    // A tile no step has changed yet holds the opened picture; in the source,
    // inside the changed rectangle, and in both buffers outside it.
    for (int ty = r.bottom / side; ty <= r.top / side; ++ty)
        for (int tx = r.left / side; tx <= r.right / side; ++tx) {
            const std::size_t i = static_cast<std::size_t>(ty * m_nTilesAcross + tx);
            if (m_tileOpened[i])
                continue;
            m_tileOpened[i] = true;
            const WorkImage::PixelRect tile{tx * side, ty * side, std::min(image.width, (tx + 1) * side) - 1,
                                            std::min(image.height, (ty + 1) * side) - 1};
            m_opened.push_back(image.ReadPatch(tile, WorkImage::Buffer::source));
            m_nBytes += m_opened.back().Bytes();
        }
}

void StepStates::KeepWithinBudget()
{
    // The newest state stays: going back one step is what is asked most.
    while (m_nBytes > Budget() && m_nOldestKept + 1 < m_entries.size()) {
        std::optional<WorkImage::Patch>& kept = m_entries[m_nOldestKept++].kept;
        if (kept) {
            m_nBytes -= kept->Bytes();
            kept.reset();
        }
    }
}
