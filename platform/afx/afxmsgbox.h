// AfxMessageBox. The display-free core only knows how to ask for a message
// box; the framework's services (afxservices.h) show or answer it.
#pragma once

#include "afxtypes.h"

#include <functional>
#include <string>

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    UINT style = MB_OK;  // buttons (MB_TYPEMASK) and icon (MB_ICONMASK)
    UINT helpId = 0;

    UINT buttons() const { return style & MB_TYPEMASK; }
    UINT icon() const { return style & MB_ICONMASK; }
};

// Caption of every box AfxMessageBox shows: the application title.
void AfxSetAppTitle(const std::string& title);
const std::string& AfxGetAppTitle();

int AfxMessageBox(const std::string& text, UINT nType = MB_OK, UINT nIDHelp = 0);

// Work on a thread of its own cannot show a window: it sets a relay for
// that thread, and its boxes are shown by show() run on the program's main
// thread while the worker waits for the answer. Null (as threads start)
// shows them where they are asked for.
using AfxMessageBoxRelay = std::function<int(const std::function<int()>& show)>;
void AfxSetThreadMessageBoxRelay(AfxMessageBoxRelay relay);

// The answer a box gives when nobody is there to press a button.
int AfxDefaultButton(UINT style);
