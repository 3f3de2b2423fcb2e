// The German texts the platform itself shows, and Qt's own German
// translations for the standard dialogs.
#pragma once

namespace Win32Text {

// Caption of a message-box button by its result (IDOK, IDCANCEL, ...).
const char* ButtonText(int id);
// Caption of a message box that is given none.
const char* DefaultCaption();

// Loads Qt's German translations into the running application; false when
// they are not installed.
bool InstallGermanTranslations();

}  // namespace Win32Text
