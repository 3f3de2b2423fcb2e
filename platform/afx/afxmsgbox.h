// AfxMessageBox and the hook through which it is shown.
//
// The display-free core only knows how to ask for a message box; whoever owns
// the screen (the GUI, or a test script) installs the handler that shows or
// answers it.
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

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Installs a handler and returns the one it replaces. An empty handler
// restores the default, which writes the text to standard error and answers
// with the box's first button.
MessageBoxHandler AfxSetMessageBoxHandler(MessageBoxHandler handler);

// Caption of every box AfxMessageBox shows: the application title.
void AfxSetAppTitle(const std::string& title);
const std::string& AfxGetAppTitle();

int AfxMessageBox(const std::string& text, UINT nType = MB_OK, UINT nIDHelp = 0);

// The answer a box gives when nobody is there to press a button.
int AfxDefaultButton(UINT style);
