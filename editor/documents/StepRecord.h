// The steps applied to a document's picture since it was opened, one line of
// morvane-batch's step syntax each, in order: replayed on the same picture
// they give the same picture. A gesture that applies again from the picture
// before it (a drag's next mouse move, the next click on a scale rectangle)
// rewrites its own line while that line is the last one.
//
// It is also the document's history: the lines are the steps up to the
// current one (what a recording holds), and the steps gone back over wait
// ahead of them until a new step drops them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class StepRecord {
public:
    enum class Change { appended, replacedLast, cleared, removedLast };
    using Listener = std::function<void(const StepRecord& record, Change change)>;

    // Appends a line and drops the steps ahead; the result names it for ReplaceLast.
    std::uint64_t Append(std::string line);
    // Rewrites the last line if it is the one Append named so; false, and
    // nothing changed, if another line has come after it. The listener is
    // not told when the line stays the same.
    bool ReplaceLast(std::uint64_t serial, std::string line);
    // Whether the last line is the one Append named so.
    bool IsLast(std::uint64_t serial) const { return !m_lines.empty() && serial == m_lastSerial; }
    void Clear();

    const std::vector<std::string>& Lines() const { return m_lines; }

    // History: the last line becomes the first step ahead.
    void StepBack();
    // The steps ahead, the next one first.
    std::vector<std::string> Ahead() const { return {m_ahead.rbegin(), m_ahead.rend()}; }
    // Takes the steps ahead away, the next one first, so that replaying the
    // next one can append it; PutAhead gives back what is still ahead.
    std::vector<std::string> TakeAhead();
    void PutAhead(std::vector<std::string> ahead);

    // The number of steps the file holds since its last save (0 when opened);
    // -1 once those steps are gone from the history.
    void MarkSaved() { m_nSavedAt = static_cast<std::int64_t>(m_lines.size()); }
    std::int64_t SavedAt() const { return m_nSavedAt; }
    void SetSavedAt(std::int64_t steps) { m_nSavedAt = steps; }

    // Grows with every change of the lines or of the steps ahead.
    std::uint64_t Version() const { return m_nVersion; }

    // Told after every change; an empty function stops it.
    void SetListener(Listener listener) { m_listener = std::move(listener); }

private:
    void Tell(Change change);

    std::vector<std::string> m_lines;
    std::vector<std::string> m_ahead;  // the next step last
    std::int64_t m_nSavedAt = 0;
    std::uint64_t m_nVersion = 0;
    std::uint64_t m_lastSerial = 0;  // 0 while there are no lines
    std::uint64_t m_nextSerial = 1;
    Listener m_listener;
};
