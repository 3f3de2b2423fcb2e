#include "Backdrop.h"

constexpr int IDI_PROGRAM = 101;
constexpr int kBands = 256;

HWND CreateBackdrop(HINSTANCE instance, LPCSTR className, LPCSTR title)
{
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = BackdropWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_PROGRAM));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = className;
    RegisterClassA(&wc);  // fails harmlessly when the class is there already

    HWND window = CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  640, 480, nullptr, nullptr, instance, nullptr);
    if (window)
        ShowWindow(window, SW_SHOWMAXIMIZED);
    return window;
}

LRESULT BackdropWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(window, &ps)) {
            PaintGradient(window, dc);
            EndPaint(window, &ps);
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void PaintGradient(HWND window, HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    // Single precision: with fewer than 256 rows some bands come out empty.
    const float bandHeight = static_cast<float>(client.bottom) / static_cast<float>(kBands);
    for (int i = 0; i < kBands; ++i) {
        RECT band;
        SetRect(&band, 0, static_cast<int>(static_cast<float>(i) * bandHeight), client.right + 1,
                static_cast<int>(static_cast<float>(i + 1) * bandHeight));
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, static_cast<BYTE>(255 - i)));
        FillRect(dc, &band, brush);
        DeleteObject(brush);
    }
}
