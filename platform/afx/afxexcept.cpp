#include "afxexcept.h"

#include "afxmsgbox.h"
#include "afxtext.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

const CRuntimeClass CObject::classCObject = {"CObject", 0xFFFF, nullptr, nullptr};
const CRuntimeClass* CObject::GetThisClass()
{
    return &classCObject;
}
const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* cls = this; cls; cls = cls->GetBaseClass())
        if (cls == base)
            return true;
    return false;
}

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

CFileException::CFileException(int cause, LONG lOsError, const std::string& fileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(fileName)
{}
CFileException::~CFileException() = default;

BOOL AfxCopyMessage(const std::string& text, char* buffer, UINT size)
{
    if (!buffer || size == 0)
        return FALSE;
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return TRUE;
}

BOOL CException::GetErrorMessage(char* buffer, UINT size, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (buffer && size)
        buffer[0] = '\0';
    return FALSE;
}

std::string CException::ErrorText() const
{
    char buffer[1024];
    if (!GetErrorMessage(buffer, sizeof buffer))
        return {};
    return buffer;
}

int CException::ReportError(UINT nType, UINT)
{
    std::string text = ErrorText();
    if (text.empty())
        text = AfxText::NoErrorMessage;
    return AfxMessageBox(text, nType, 0);
}

void CException::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

BOOL CMemoryException::GetErrorMessage(char* buffer, UINT size, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return AfxCopyMessage(AfxText::OutOfMemory, buffer, size);
}

namespace {

std::string withFileName(const char* pattern, const std::string& fileName)
{
    return AfxText::WithName(pattern, fileName.empty() ? AfxText::UnknownFileName : fileName);
}

}  // namespace

BOOL CFileException::GetErrorMessage(char* buffer, UINT size, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return AfxCopyMessage(withFileName(AfxText::FileExceptionText(m_cause), m_strFileName), buffer, size);
}

int CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return accessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    case EIO: return hardIO;
    case ESPIPE: return badSeek;
    case EBUSY:
    case ETXTBSY: return sharingViolation;
    default: return generic;
    }
}

BOOL CArchiveException::GetErrorMessage(char* buffer, UINT size, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return AfxCopyMessage(withFileName(AfxText::ArchiveExceptionText(m_cause), m_strFileName), buffer, size);
}

void AfxThrowMemoryException()
{
    static CMemoryException memoryException;
    throw &memoryException;
}

void AfxThrowUserException()
{
    throw new CUserException;
}

void AfxThrowFileException(int cause, LONG lOsError, const char* fileName)
{
    throw new CFileException(cause, lOsError, fileName ? fileName : "");
}

void AfxThrowArchiveException(int cause, const char* fileName)
{
    throw new CArchiveException(cause, fileName ? fileName : "");
}
