// Shell links, saved as freedesktop desktop entries that a desktop lists:
// the link "NAME.LNK" is kept as "NAME.desktop". An executable target becomes
// an application started in the working directory with the link's
// arguments, any other target an application that opens the file with the
// desktop's program for it.
//
// A folder directly in the "Programs" folder is a folder of the applications
// menu: beside it the layer keeps a merged menu file naming the entries it
// holds and a directory entry with its name, and takes both away with it.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

class ShellLink {
public:
    HRESULT SetPath(LPCSTR target);
    HRESULT SetDescription(LPCSTR description);
    HRESULT SetWorkingDirectory(LPCSTR directory);
    // What an executable target is started with, each argument whole.
    HRESULT SetArguments(const std::vector<std::string>& arguments);
    // Writes the entry; an existing one of that name is replaced whole.
    HRESULT Save(LPCSTR linkFile);
    // Reads back what an entry of ours says of its working directory; fails
    // when there is no entry of that name.
    HRESULT Load(LPCSTR linkFile);
    HRESULT GetWorkingDirectory(LPSTR directory, int size) const;

private:
    std::string m_target;
    std::string m_description;
    std::string m_workingDirectory;
    std::vector<std::string> m_arguments;
};

// Where the link of that file name is kept.
std::string Win32LinkEntryPath(const std::string& linkFile);
// Whether the name is one of a shell link ("NAME.LNK", any case).
bool Win32IsLinkFile(const std::string& path);

// After a change in folder: when it is a menu folder, its menu file and
// directory entry are brought up to date (made when missing).
void Win32UpdateMenuFolder(const std::string& folder);
// After folder is removed: its menu file and directory entry go too.
void Win32RemoveMenuFolder(const std::string& folder);
