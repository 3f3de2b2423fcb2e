#include "afxmsgbox.h"

#include "afxservices.h"

namespace {

// The program sets it at start-up from its own title string.
std::string& appTitle()
{
    static std::string title;
    return title;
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

int AfxMessageBox(const std::string& text, UINT nType, UINT nIDHelp)
{
    return AfxGetServices().ShowMessageBox(MessageBoxRequest{text, appTitle(), nType, nIDHelp});
}
