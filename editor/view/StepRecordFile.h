// Keeps a file equal to a document's step record, one line each: every
// change of the record reaches the file at once, so a crash of the editor
// loses no step the record held. Only the last line is ever rewritten or
// cut off.
#pragma once

#include "StepRecord.h"

#include <cstdint>
#include <string>
#include <vector>

class StepRecordFile {
public:
    StepRecordFile() = default;
    ~StepRecordFile();
    StepRecordFile(const StepRecordFile&) = delete;
    StepRecordFile& operator=(const StepRecordFile&) = delete;

    // Creates the file, or empties it, and writes the record's lines. False
    // when that fails; Problem() then says why, in German, naming the file.
    bool Open(const std::string& path, const StepRecord& record);
    // Brings the file up to date with one change of the record; false when
    // the file could not be written.
    bool Update(const StepRecord& record, StepRecord::Change change);

    const std::string& Problem() const { return m_strProblem; }

private:
    bool WriteAt(std::int64_t offset, const std::string& text);
    bool Truncate(std::int64_t size);
    // Sets the problem for an errno value; false.
    bool Fail(int error);

    int m_fd = -1;
    std::int64_t m_nSize = 0;                // bytes in the file
    std::vector<std::int64_t> m_lineStarts;  // where each line begins
    std::string m_strPath;
    std::string m_strProblem;
};
