#include "MatrixException.h"

#include "EditorText.h"
#include "afxmsgbox.h"

BOOL MatrixException::GetErrorMessage(char*, UINT, UINT*) const
{
    return FALSE;
}

int MatrixException::ReportError(UINT nType, UINT)
{
    switch (cause) {
    case wrongDimension: AfxMessageBox(EditorText::WrongDimension, nType, 0); return TRUE;
    case notInvertible: AfxMessageBox(EditorText::NotInvertible, nType, 0); return TRUE;
    default: return FALSE;
    }
}
