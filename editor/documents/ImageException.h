// Failures of the picture formats and of the conversion to 24 bits.
#pragma once

#include "afxexcept.h"

class ImageException : public CException {
    DECLARE_DYNAMIC(ImageException)
public:
    enum { unsupportedVariant = 1, unsupportedFormat = 2, notConvertible = 3 };

    explicit ImageException(int cause) : CException(TRUE), cause(cause) {}

    // The message lives in ReportError alone; there is no text to copy out.
    BOOL GetErrorMessage(char* buffer, UINT size, UINT* pnHelpContext = nullptr) const override;
    int ReportError(UINT nType = MB_OK, UINT nMessageID = 0) override;

    // The German message of a cause.
    static const char* MessageOf(int cause);

    int cause;

protected:
    // For subclasses with messages of their own: message when it is not
    // null, else the message of this class.
    int ReportMessage(const char* message, UINT nType, UINT nMessageID);
};

[[noreturn]] void ThrowImageException(int cause);
