#include "CreateLink.h"

#include "winlink.h"

bool LinkCreator::CreateLink(LPCSTR target, LPCSTR linkFile, LPCSTR description, LPCSTR workingDirectory,
                             const std::vector<std::string>& arguments) const
{
    ShellLink link;
    if (link.SetPath(target) != S_OK || link.SetDescription(description) != S_OK ||
        link.SetArguments(arguments) != S_OK)
        return false;
    if (workingDirectory)
        link.SetWorkingDirectory(workingDirectory);
    return link.Save(linkFile) == S_OK;
}
