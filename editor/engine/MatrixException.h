// The exception of Matrix and Vector. Unlike the file exceptions it is thrown
// and caught by value; it has no run-time class record of its own.
#pragma once

#include "afxexcept.h"

class MatrixException : public CException {
public:
    enum { wrongDimension = 1, notInvertible = 2 };

    explicit MatrixException(int cause) : cause(cause) {}
    MatrixException(const MatrixException&) = default;
    MatrixException& operator=(const MatrixException&) = default;

    // The message lives in ReportError alone: nothing is written here.
    BOOL GetErrorMessage(char* buffer, UINT size, UINT* pnHelpContext = nullptr) const override;
    // "Falsche Dimension" or "Nicht invertierbar" with the given style and
    // help id 0, returning TRUE; any other cause shows nothing and returns FALSE.
    int ReportError(UINT nType = MB_OK, UINT nMessageID = 0) override;

    int cause;
};
