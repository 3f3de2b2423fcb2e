#include "afxfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFile, CObject)

CFile::CFile(const char* path, UINT nOpenFlags)
{
    CFileException error;
    if (!Open(path, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName.c_str());
}

CFile::CFile(int fd, const char* path) : m_hFile(fd), m_strFileName(path ? path : "") {}

CFile::~CFile()
{
    Abort();
}

BOOL CFile::Open(const char* path, UINT nOpenFlags, CFileException* pError)
{
    Abort();
    m_strFileName = path ? path : "";
    int flags = O_CLOEXEC;
    switch (nOpenFlags & 3) {
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    if (nOpenFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(nOpenFlags & modeNoTruncate))
            flags |= O_TRUNC;
    }
    const int fd = ::open(m_strFileName.c_str(), flags, 0666);
    if (fd < 0) {
        if (pError) {
            pError->m_lOsError = errno;
            pError->m_cause = CFileException::OsErrorToException(errno);
            pError->m_strFileName = m_strFileName;
        }
        return FALSE;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (pError) {
            pError->m_lOsError = EISDIR;
            pError->m_cause = CFileException::accessDenied;
            pError->m_strFileName = m_strFileName;
        }
        return FALSE;
    }
    m_hFile = fd;
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count)
{
    auto* out = static_cast<char*>(buffer);
    UINT done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_hFile, out + done, count - done);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            AfxThrowFileException(CFileException::OsErrorToException(errno), errno, m_strFileName.c_str());
        }
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count)
{
    const auto* in = static_cast<const char*>(buffer);
    UINT done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_hFile, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            AfxThrowFileException(CFileException::OsErrorToException(errno), errno, m_strFileName.c_str());
        }
        done += static_cast<UINT>(n);
    }
}

void CFile::Flush()
{
    if (m_hFile >= 0 && ::fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS)
        AfxThrowFileException(CFileException::OsErrorToException(errno), errno, m_strFileName.c_str());
}

void CFile::Close()
{
    if (m_hFile < 0)
        return;
    const int fd = m_hFile;
    m_hFile = -1;
    if (::close(fd) != 0 && errno != EINTR)
        AfxThrowFileException(CFileException::OsErrorToException(errno), errno, m_strFileName.c_str());
}

void CFile::Abort()
{
    if (m_hFile >= 0)
        ::close(m_hFile);
    m_hFile = -1;
}

std::uint64_t CFile::GetLength() const
{
    struct stat st {};
    if (m_hFile < 0 || ::fstat(m_hFile, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize)
    : m_pFile(pFile), m_nMode(nMode), m_buffer(static_cast<std::size_t>(nBufSize > 0 ? nBufSize : 4096))
{}

CArchive::~CArchive()
{
    Abort();
}

void CArchive::FillBuffer(UINT needed)
{
    // Keep what is left, then top the buffer up from the file.
    const std::size_t left = m_end - m_cur;
    std::memmove(m_buffer.data(), m_buffer.data() + m_cur, left);
    m_cur = 0;
    m_end = left;
    if (m_buffer.size() < needed)
        m_buffer.resize(needed);
    m_end += m_pFile->Read(m_buffer.data() + m_end, static_cast<UINT>(m_buffer.size() - m_end));
}

UINT CArchive::Read(void* buffer, UINT count)
{
    if (!IsLoading())
        AfxThrowArchiveException(CArchiveException::writeOnly, m_pFile->GetFilePath().c_str());
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    // Serve from the buffer first; big blocks then go straight to the file.
    const std::size_t buffered = std::min<std::size_t>(m_end - m_cur, count);
    std::memcpy(out, m_buffer.data() + m_cur, buffered);
    m_cur += buffered;
    done += static_cast<UINT>(buffered);
    if (done == count)
        return done;
    if (count - done >= m_buffer.size())
        return done + m_pFile->Read(out + done, count - done);
    FillBuffer(0);
    const std::size_t more = std::min<std::size_t>(m_end - m_cur, count - done);
    std::memcpy(out + done, m_buffer.data() + m_cur, more);
    m_cur += more;
    return done + static_cast<UINT>(more);
}

void CArchive::Write(const void* buffer, UINT count)
{
    if (IsLoading())
        AfxThrowArchiveException(CArchiveException::readOnly, m_pFile->GetFilePath().c_str());
    const auto* in = static_cast<const BYTE*>(buffer);
    if (m_cur + count <= m_buffer.size()) {
        std::memcpy(m_buffer.data() + m_cur, in, count);
        m_cur += count;
        return;
    }
    Flush();
    if (count >= m_buffer.size()) {
        m_pFile->Write(in, count);
        return;
    }
    std::memcpy(m_buffer.data(), in, count);
    m_cur = count;
}

void CArchive::Flush()
{
    if (IsStoring() && m_cur > 0) {
        const std::size_t n = m_cur;
        m_cur = 0;
        m_pFile->Write(m_buffer.data(), static_cast<UINT>(n));
    }
}

void CArchive::Close()
{
    if (m_closed)
        return;
    if (IsStoring())
        Flush();
    m_closed = true;
}

void CArchive::Abort()
{
    m_cur = m_end = 0;
    m_closed = true;
}

void CArchive::ReadValue(void* value, UINT size)
{
    if (m_end - m_cur < size)
        FillBuffer(size);
    if (m_end - m_cur < size)
        AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile->GetFilePath().c_str());
    std::memcpy(value, m_buffer.data() + m_cur, size);
    m_cur += size;
}

namespace {

template <typename T>
void storeLittleEndian(BYTE* out, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<BYTE>(static_cast<std::uint32_t>(value) >> (8 * i));
}

template <typename T>
T loadLittleEndian(const BYTE* in)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return static_cast<T>(v);
}

}  // namespace

CArchive& CArchive::operator<<(BYTE value)
{
    Write(&value, 1);
    return *this;
}

CArchive& CArchive::operator<<(WORD value)
{
    BYTE b[2];
    storeLittleEndian(b, value);
    Write(b, 2);
    return *this;
}

CArchive& CArchive::operator<<(DWORD value)
{
    BYTE b[4];
    storeLittleEndian(b, value);
    Write(b, 4);
    return *this;
}

CArchive& CArchive::operator<<(LONG value)
{
    return *this << static_cast<DWORD>(value);
}

CArchive& CArchive::operator>>(BYTE& value)
{
    ReadValue(&value, 1);
    return *this;
}

CArchive& CArchive::operator>>(WORD& value)
{
    BYTE b[2];
    ReadValue(b, 2);
    value = loadLittleEndian<WORD>(b);
    return *this;
}

CArchive& CArchive::operator>>(DWORD& value)
{
    BYTE b[4];
    ReadValue(b, 4);
    value = loadLittleEndian<DWORD>(b);
    return *this;
}

CArchive& CArchive::operator>>(LONG& value)
{
    DWORD v;
    *this >> v;
    value = static_cast<LONG>(v);
    return *this;
}
