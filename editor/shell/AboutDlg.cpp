#include "AboutDlg.h"

#include "Resource.h"

namespace {

const DialogControlTemplate controls[] = {
    {DialogControlKind::Picture, "", -1, 7, 13, 43, 41, 0, IDB_ABOUT},
    {DialogControlKind::Text, "Morvane, Version 1.7", -1, 65, 15, 119, 8},
    {DialogControlKind::Text, "Bilder von Hand verzerren", -1, 65, 28, 119, 8},
    {DialogControlKind::Text,
     "Der Code zum Laden und Speichern von JPEG-Bildern stammt von der Independent JPEG-Group.", -1, 65, 41, 145,
     28},
    {DialogControlKind::PushButton, "OK", IDOK, 178, 7, 32, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};

} // namespace

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

void RegisterAboutDialog()
{
    AfxDialogs()[IDD_ABOUTBOX] = {IDD_ABOUTBOX, "Info über Morvane", 217, 76, "MS Sans Serif", 8, controls};
}
