// The steps applied to a document's picture since it was opened, one line of
// morvane-batch's step syntax each, in order: replayed on the same picture
// they give the same picture. A gesture that applies again from the picture
// before it (a drag's next mouse move, the next click on a scale rectangle)
// rewrites its own line while that line is the last one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class StepRecord {
public:
    enum class Change { appended, replacedLast, cleared };
    using Listener = std::function<void(const StepRecord& record, Change change)>;

    // Appends a line; the result names it for ReplaceLast.
    std::uint64_t Append(std::string line);
    // Rewrites the last line if it is the one Append named so; false, and
    // nothing changed, if another line has come after it. The listener is
    // not told when the line stays the same.
    bool ReplaceLast(std::uint64_t serial, std::string line);
    void Clear();

    const std::vector<std::string>& Lines() const { return m_lines; }

    // Told after every change; an empty function stops it.
    void SetListener(Listener listener) { m_listener = std::move(listener); }

private:
    void Tell(Change change);

    std::vector<std::string> m_lines;
    std::uint64_t m_lastSerial = 0;  // 0 while there are no lines
    std::uint64_t m_nextSerial = 1;
    Listener m_listener;
};
