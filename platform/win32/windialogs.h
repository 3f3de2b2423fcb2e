// Dialogs built from the templates of a program's resources. Dialog units
// become pixels from the dialog font as the platform does it: a horizontal
// unit is a quarter of the font's average character width, a vertical one an
// eighth of its height, so every layout keeps its proportions.
#pragma once

#include "winresource.h"
#include "wintypes.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Runs the dialog modally and returns what EndDialog was given, -1 when the
// dialog could not be made.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc, LPARAM param);
// Creates the dialog and returns at once; WS_VISIBLE in the template shows it.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);

HWND GetDlgItem(HWND dialog, int id);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
// Copies at most size - 1 bytes and the terminator; returns the bytes copied.
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);

// The controls' messages: EM_LIMITTEXT on an edit (at most wParam bytes can
// be typed, 0: no limit), BM_GETCHECK and BM_SETCHECK on a check box,
// TBM_SETRANGE, TBM_SETPOS and TBM_GETPOS on a trackbar (a position outside
// the range is moved into it). Anything else answers 0.
LRESULT SendMessageA(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog units to pixels in place.
BOOL MapDialogRect(HWND dialog, RECT* rect);
