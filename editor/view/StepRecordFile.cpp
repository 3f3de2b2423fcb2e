#include "StepRecordFile.h"

#include "EditorText.h"
#include "afxexcept.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

StepRecordFile::~StepRecordFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool StepRecordFile::Fail(int error)
{
    m_strProblem = CFileException(CFileException::OsErrorToException(error), error, m_strPath).ErrorText();
    return false;
}

bool StepRecordFile::Open(const std::string& path, const StepRecord& record)
{
    m_strPath = path;
    // The last line is rewritten in place: the file must be one that can be
    // cut back, not a pipe or a device. Opening a pipe would wait for a
    // reader, so it is not opened at all.
    struct stat st;
    const std::string notAFile = EditorText::NotARegularFile(path);
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m_strProblem = notAFile;
        return false;
    }
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return Fail(errno);
    if (!S_ISREG(st.st_mode)) {
        m_strProblem = notAFile;
        return false;
    }
    if (!Truncate(0))
        return false;
    m_lineStarts.clear();
    for (const std::string& line : record.Lines()) {
        m_lineStarts.push_back(m_nSize);
        if (!WriteAt(m_nSize, line + '\n'))
            return false;
    }
    return true;
}

bool StepRecordFile::Update(const StepRecord& record, StepRecord::Change change)
{
    if (m_fd < 0)
        return false;
    switch (change) {
    case StepRecord::Change::cleared: m_lineStarts.clear(); return Truncate(0);
    case StepRecord::Change::appended:
        m_lineStarts.push_back(m_nSize);
        return WriteAt(m_nSize, record.Lines().back() + '\n');
    case StepRecord::Change::replacedLast:
        // Cut first, then write: at every moment the file holds whole lines.
        return !m_lineStarts.empty() && Truncate(m_lineStarts.back()) &&
               WriteAt(m_lineStarts.back(), record.Lines().back() + '\n');
    case StepRecord::Change::removedLast: {
        if (m_lineStarts.empty())
            return false;
        const std::int64_t start = m_lineStarts.back();
        m_lineStarts.pop_back();
        return Truncate(start);
    }
    }
    return false;
}

bool StepRecordFile::WriteAt(std::int64_t offset, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(m_fd, text.data() + done, text.size() - done,
                                   offset + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    m_nSize = offset + static_cast<std::int64_t>(text.size());
    return true;
}

bool StepRecordFile::Truncate(std::int64_t size)
{
    if (::ftruncate(m_fd, size) != 0)
        return Fail(errno);
    m_nSize = size;
    return true;
}
