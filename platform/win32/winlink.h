// Shell links, saved as freedesktop desktop entries under the link's given
// file name. An executable target becomes an application entry started in
// the working directory; any other target a link to the file.
#pragma once

#include "wintypes.h"

#include <string>

class ShellLink {
public:
    HRESULT SetPath(LPCSTR target);
    HRESULT SetDescription(LPCSTR description);
    HRESULT SetWorkingDirectory(LPCSTR directory);
    // Writes the entry; an existing file of that name is replaced whole.
    HRESULT Save(LPCSTR linkFile);

private:
    std::string m_target;
    std::string m_description;
    std::string m_workingDirectory;
};
