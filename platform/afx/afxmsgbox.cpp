#include "afxmsgbox.h"

#include <cstdio>

namespace {

MessageBoxHandler& currentHandler()
{
    static MessageBoxHandler handler;
    return handler;
}

// The program sets it at start-up from its own title string.
std::string& appTitle()
{
    static std::string title;
    return title;
}

} // namespace

MessageBoxHandler AfxSetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

void AfxSetAppTitle(const std::string& title) { appTitle() = title; }
const std::string& AfxGetAppTitle() { return appTitle(); }

int AfxDefaultButton(UINT style)
{
    switch (style & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

int AfxMessageBox(const std::string& text, UINT nType, UINT nIDHelp)
{
    const MessageBoxRequest request{text, appTitle(), nType, nIDHelp};
    if (const MessageBoxHandler& handler = currentHandler())
        return handler(request);
    if (request.caption.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), text.c_str());
    return AfxDefaultButton(nType);
}
