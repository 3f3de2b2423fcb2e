// Start-menu links. The program keeps one instance; it holds no state.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

class LinkCreator {
public:
    // A link file at linkFile to target, with its description, working
    // directory (none when null) and the arguments the target is started
    // with; false when it could not be saved.
    bool CreateLink(LPCSTR target, LPCSTR linkFile, LPCSTR description, LPCSTR workingDirectory,
                    const std::vector<std::string>& arguments = {}) const;
};
