// The editor's application object.
#pragma once

#include "afxwin.h"

class CMorvaneApp : public CWinApp {
public:
    CMorvaneApp();

    BOOL InitInstance() override;
    void OnAppAbout();

    DECLARE_MESSAGE_MAP()
};
