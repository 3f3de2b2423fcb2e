// The backdrop window of Setup and Remover: maximised, painted with a
// gradient of 256 bands from full blue at the top to black at the bottom.
#pragma once

#include "winwindows.h"

// Registers the window class (icon 101 of the program) and creates the
// window, shown maximised; the handle, or null.
HWND CreateBackdrop(HINSTANCE instance, LPCSTR className, LPCSTR title);

LRESULT BackdropWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintGradient(HWND window, HDC dc);
