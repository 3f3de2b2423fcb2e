// The framework's exceptions. They are created with new, thrown by pointer,
// caught as CException* and released with Delete(); the memory exception is
// one static object that Delete leaves alone.
#pragma once

#include "afxobject.h"

#include <string>

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}

    // Writes the message into buffer (at most size bytes, always terminated)
    // and returns TRUE, or returns FALSE when the exception has no text.
    virtual BOOL GetErrorMessage(char* buffer, UINT size, UINT* pnHelpContext = nullptr) const;
    // Shows the message in a message box and returns the button pressed.
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);
    void Delete();

    // The text ReportError shows; empty when there is none.
    std::string ErrorText() const;

    BOOL m_bAutoDelete;
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException() : CException(FALSE) {}
    BOOL GetErrorMessage(char* buffer, UINT size, UINT* pnHelpContext = nullptr) const override;
};

// An error that has already been shown to the user: whoever catches it ends
// the operation quietly.
class CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none, LONG lOsError = -1, const std::string& fileName = {});
    ~CFileException() override;

    BOOL GetErrorMessage(char* buffer, UINT size, UINT* pnHelpContext = nullptr) const override;
    static int OsErrorToException(LONG lOsError);

    int m_cause;
    LONG m_lOsError;
    std::string m_strFileName;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum { none, generic, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };

    explicit CArchiveException(int cause = none, const std::string& fileName = {})
        : m_cause(cause), m_strFileName(fileName)
    {}

    BOOL GetErrorMessage(char* buffer, UINT size, UINT* pnHelpContext = nullptr) const override;

    int m_cause;
    std::string m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, const char* fileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, const char* fileName = nullptr);

// Copies text into a caller's buffer the way GetErrorMessage does.
BOOL AfxCopyMessage(const std::string& text, char* buffer, UINT size);
