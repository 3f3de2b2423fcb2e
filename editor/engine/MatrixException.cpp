#include "MatrixException.h"

#include "afxmsgbox.h"

BOOL MatrixException::GetErrorMessage(char*, UINT, UINT*) const
{
    return FALSE;
}

int MatrixException::ReportError(UINT nType, UINT)
{
    switch (cause) {
    case wrongDimension:
        AfxMessageBox("Falsche Dimension", nType, 0);
        return TRUE;
    case notInvertible:
        AfxMessageBox("Nicht invertierbar", nType, 0);
        return TRUE;
    default:
        return FALSE;
    }
}
