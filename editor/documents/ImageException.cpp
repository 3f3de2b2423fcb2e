#include "ImageException.h"

#include "EditorText.h"
#include "afxmsgbox.h"

IMPLEMENT_DYNAMIC(ImageException, CException)

BOOL ImageException::GetErrorMessage(char*, UINT, UINT*) const
{
    return FALSE;
}

const char* ImageException::MessageOf(int cause)
{
    switch (cause) {
    case unsupportedVariant: return EditorText::ThisFormatNotSupported;
    case unsupportedFormat: return EditorText::FormatNotSupported;
    case notConvertible: return EditorText::NotConvertible;
    default: return EditorText::UnknownError;
    }
}

int ImageException::ReportError(UINT nType, UINT)
{
    return AfxMessageBox(MessageOf(cause), nType, 0);
}

int ImageException::ReportMessage(const char* message, UINT nType, UINT nMessageID)
{
    if (message)
        return AfxMessageBox(message, nType, 0);
    return ImageException::ReportError(nType, nMessageID);
}

void ThrowImageException(int cause)
{
    throw new ImageException(cause);
}
