// Windows, painting, icons, cursors and message boxes.
#pragma once

#include "wintypes.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;  // a brush, or a system colour as COLOR_x + 1
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

// Fails (0) when a class of that name exists already.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
// A top-level window of a registered class. WS_VISIBLE shows it at once;
// CW_USEDEFAULT leaves the position to the window system.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Closing destroys the window; painting paints the background.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Showing paints at once: the programs have no message loop of their own.
BOOL ShowWindow(HWND window, int command);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// Valid while the window handles WM_PAINT.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);

HBRUSH CreateSolidBrush(COLORREF colour);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
using HGDIOBJ = void*;
BOOL DeleteObject(HGDIOBJ object);

// An icon of the program's resources.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
// The system's cursors (instance null): IDC_ARROW, IDC_WAIT, IDC_CROSS.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Sets the application's cursor and returns the one before.
HCURSOR SetCursor(HCURSOR cursor);

// Shows the box modally (owned by window) or hands it to the test script,
// and returns the button: IDOK, IDCANCEL, ...
int MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type);
