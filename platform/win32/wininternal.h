// What the layer's two libraries share about windows; not for programs.
#pragma once

#include "windialogs.h"
#include "winwindows.h"

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

class QEventLoop;
class QPainter;
class ModalScript;

struct HWND__ {
    enum class Kind { Window, Dialog, Control };

    explicit HWND__(Kind k) : kind(k) {}

    Kind kind;
    QPointer<QWidget> widget;
    HINSTANCE instance = nullptr;
    HWND owner = nullptr;
    DWORD style = 0;
    bool foreign = false;  // a widget of the program's own: the layer never destroys it

    // Windows of a registered class.
    WNDPROC wndProc = nullptr;
    HBRUSH background = nullptr;
    HDC paintDc = nullptr;  // set while WM_PAINT runs

    // Dialogs.
    DLGPROC dlgProc = nullptr;
    int templateId = 0;
    int baseUnitX = 0;  // average character width
    int baseUnitY = 0;  // character height
    std::vector<HWND> controls;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    QEventLoop* loop = nullptr;

    // Controls.
    HWND dialog = nullptr;
    int controlId = -1;
    DialogItemClass itemClass = DialogItemClass::Static;
    std::size_t textLimit = 0;  // bytes that can be typed, 0 for no limit
};

struct HICON__ {
    QIcon icon;
};

// A widget that forwards its events to a window's procedure; it forgets the
// window when that is destroyed, as the widget itself goes only later.
class Win32Forwarder {
public:
    explicit Win32Forwarder(HWND window) : m_hwnd(window) {}
    virtual ~Win32Forwarder() = default;
    void detach() { m_hwnd = nullptr; }

protected:
    HWND m_hwnd;
};

namespace Win32Internal {

// Every live window is known here, so that stale handles are refused.
HWND NewWindow(HWND__::Kind kind);
bool IsLive(HWND window);
// Sends WM_DESTROY, tells the script, destroys the controls and the widget.
void Destroy(HWND window);

std::string TitleOf(HWND window);
QWidget* ParentWidget(HWND owner);

// Shows the window's content now, without handling user input.
void PaintNow();
// The same for a window just shown: waits until it is on the screen first.
void PaintShownWindow(QWidget* widget);

}  // namespace Win32Internal
