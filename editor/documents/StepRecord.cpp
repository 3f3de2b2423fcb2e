#include "StepRecord.h"

#include <algorithm>

std::uint64_t StepRecord::Append(std::string line)
{
    // A new step after going back: the steps that were ahead are gone, and
    // so is a saved state among them.
    if (!m_ahead.empty()) {
        if (m_nSavedAt > static_cast<std::int64_t>(m_lines.size()))
            m_nSavedAt = -1;
        m_ahead.clear();
    }
    m_lines.push_back(std::move(line));
    m_lastSerial = m_nextSerial++;
    Tell(Change::appended);
    return m_lastSerial;
}

bool StepRecord::ReplaceLast(std::uint64_t serial, std::string line)
{
    if (!IsLast(serial))
        return false;
    // A drag held still, or clamped at the edge, applies again with the
    // same points: the line and any file kept equal to it stay as they are.
    if (m_lines.back() == line)
        return true;
    // The saved file holds the line as it was.
    if (m_nSavedAt == static_cast<std::int64_t>(m_lines.size()))
        m_nSavedAt = -1;
    m_lines.back() = std::move(line);
    Tell(Change::replacedLast);
    return true;
}

void StepRecord::Clear()
{
    m_lines.clear();
    m_ahead.clear();
    m_nSavedAt = 0;
    m_lastSerial = 0;
    Tell(Change::cleared);
}

void StepRecord::StepBack()
{
    if (m_lines.empty())
        return;
    m_ahead.push_back(std::move(m_lines.back()));
    m_lines.pop_back();
    // No gesture goes on rewriting a line once it has been gone back over.
    m_lastSerial = 0;
    Tell(Change::removedLast);
}

std::vector<std::string> StepRecord::TakeAhead()
{
    std::vector<std::string> ahead = Ahead();
    m_ahead.clear();
    return ahead;
}

void StepRecord::PutAhead(std::vector<std::string> ahead)
{
    std::reverse(ahead.begin(), ahead.end());
    m_ahead = std::move(ahead);
    ++m_nVersion;
}

void StepRecord::Tell(Change change)
{
    ++m_nVersion;
    if (m_listener)
        m_listener(*this, change);
}
