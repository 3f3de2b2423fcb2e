// Start-menu links. The program keeps one instance; it holds no state.
#pragma once

#include "wintypes.h"

class LinkCreator {
public:
    // A link file at linkFile to target, with its description and working
    // directory (none when null); false when it could not be saved.
    bool CreateLink(LPCSTR target, LPCSTR linkFile, LPCSTR description, LPCSTR workingDirectory) const;
};
