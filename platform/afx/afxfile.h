// Binary files and the archive that reads and writes them in little-endian
// words through a buffer.
#pragma once

#include "afxexcept.h"

#include <string>
#include <vector>

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };

    CFile() = default;
    // Opens at once; throws CFileException* on failure.
    CFile(const char* path, UINT nOpenFlags);
    // Takes over an open descriptor (closed with the object).
    CFile(int fd, const char* path);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual BOOL Open(const char* path, UINT nOpenFlags, CFileException* pError = nullptr);
    // Returns the number of bytes read; fewer than asked only at the end of
    // the file. Throws CFileException* on a read error.
    virtual UINT Read(void* buffer, UINT count);
    // Writes everything or throws CFileException*.
    virtual void Write(const void* buffer, UINT count);
    virtual void Flush();
    // Closes the file; throws CFileException* when the system reports that
    // buffered data could not be written. Closing a closed file does nothing.
    virtual void Close();
    // Closes without reporting errors.
    virtual void Abort();
    std::uint64_t GetLength() const;

    const std::string& GetFilePath() const { return m_strFileName; }
    void SetFilePath(const std::string& path) { m_strFileName = path; }
    bool IsOpen() const { return m_hFile >= 0; }
    // The system's descriptor of the open file (-1 when closed), for code
    // that writes through the C library's streams.
    int GetDescriptor() const { return m_hFile; }

protected:
    int m_hFile = -1;
    std::string m_strFileName;
};

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2 };

    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096);
    // An archive that was not closed is abandoned: its unwritten buffer is
    // dropped, never flushed from a destructor.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }

    // Returns the number of bytes read, fewer only at the end of the file.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    void Flush();
    void Close();
    void Abort();

    // Reading a value past the end of the file throws the end-of-file
    // archive exception.
    CArchive& operator<<(BYTE value);
    CArchive& operator<<(WORD value);
    CArchive& operator<<(DWORD value);
    CArchive& operator<<(LONG value);
    CArchive& operator>>(BYTE& value);
    CArchive& operator>>(WORD& value);
    CArchive& operator>>(DWORD& value);
    CArchive& operator>>(LONG& value);

private:
    void FillBuffer(UINT needed);
    void ReadValue(void* value, UINT size);

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_buffer;
    std::size_t m_cur = 0;  // next byte to read or write
    std::size_t m_end = 0;  // end of valid data (loading)
    bool m_closed = false;
};
