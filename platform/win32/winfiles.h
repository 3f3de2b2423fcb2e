// Files and directories, and the directories the platform reports.
#pragma once

#include "wintypes.h"

// Copy the folder into buffer and return its length; when it does not fit,
// return the size needed (terminator included) and leave buffer empty; 0 when
// the folder is unavailable.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
// The running program's own file (module must be null), as the directories
// above; 0 when it is unknown or does not fit.
DWORD GetModuleFileNameA(HINSTANCE module, LPSTR buffer, DWORD size);

// directory + separator + name into buffer; FALSE (buffer empty) when the
// result would not fit, so that nothing is ever cut into another path.
BOOL PathJoinA(LPSTR buffer, UINT size, LPCSTR directory, LPCSTR name);

// The file functions refuse a path holding a control character (a line
// break, a tab…), as the platform refuses such names: nothing is made of it.
bool Win32IsValidPath(LPCSTR path);

struct SECURITY_ATTRIBUTES;
BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES* security);
BOOL RemoveDirectoryA(LPCSTR path);
BOOL DeleteFileA(LPCSTR path);

// Copies one file. With failIfExists the destination is never overwritten,
// even by a file appearing during the copy: the copy is written beside it and
// linked into place only where no file of that name exists.
BOOL CopyFileA(LPCSTR source, LPCSTR destination, BOOL failIfExists);

constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    CHAR cFileName[MAX_PATH];
};

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

// Finds the file or directory of exactly that name (no wildcards).
HANDLE FindFirstFileA(LPCSTR path, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);
