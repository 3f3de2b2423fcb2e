#include "afxmsgbox.h"

#include "afxservices.h"

namespace {

// The program sets it at start-up from its own title string.
std::string& appTitle()
{
    static std::string title;
    return title;
}

AfxMessageBoxRelay& threadRelay()
{
    thread_local AfxMessageBoxRelay relay;
    return relay;
}

}  // namespace

void AfxSetAppTitle(const std::string& title)
{
    appTitle() = title;
}
const std::string& AfxGetAppTitle()
{
    return appTitle();
}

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

void AfxSetThreadMessageBoxRelay(AfxMessageBoxRelay relay)
{
    threadRelay() = std::move(relay);
}

int AfxMessageBox(const std::string& text, UINT nType, UINT nIDHelp)
{
    MessageBoxRequest request{text, appTitle(), nType, nIDHelp};
    if (const AfxMessageBoxRelay& relay = threadRelay())
        return relay([&request] { return AfxGetServices().ShowMessageBox(request); });
    return AfxGetServices().ShowMessageBox(request);
}
