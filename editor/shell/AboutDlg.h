// "Info über Morvane".
#pragma once

#include "afxdlg.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
