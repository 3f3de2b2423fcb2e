#include "StepRecord.h"

std::uint64_t StepRecord::Append(std::string line)
{
    m_lines.push_back(std::move(line));
    m_lastSerial = m_nextSerial++;
    Tell(Change::appended);
    return m_lastSerial;
}

bool StepRecord::ReplaceLast(std::uint64_t serial, std::string line)
{
    if (m_lines.empty() || serial != m_lastSerial)
        return false;
    // A drag held still, or clamped at the edge, applies again with the
    // same points: the line and any file kept equal to it stay as they are.
    if (m_lines.back() == line)
        return true;
    m_lines.back() = std::move(line);
    Tell(Change::replacedLast);
    return true;
}

void StepRecord::Clear()
{
    m_lines.clear();
    m_lastSerial = 0;
    Tell(Change::cleared);
}

void StepRecord::Tell(Change change)
{
    if (m_listener)
        m_listener(*this, change);
}
