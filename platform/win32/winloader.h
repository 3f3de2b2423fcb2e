// The programs' own loader for the suite's shared libraries.
//
// An installed program names none of the four libraries for the dynamic
// loader: that one would look only where the program was linked to look, and
// a missing library would end the program before it could say so. Instead,
// every entry point the program calls in a library is a short jump through a
// slot of that library's import table (generated from the built library by
// MakeImports.cmake), and before any other code of the program runs, the
// loader finds each library as the platform's loader does (the program's own
// folder first, then the system directory of the user who runs it), loads it
// and fills the slots. A class's type information is data, which no jump can
// stand for: the loader copies it into the program, as the dynamic loader
// copies the data a program names. A library that cannot be found or loaded, or that
// lacks an entry point, is reported in a German message box and ends the
// program.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct Win32ImportTable {
    const char* library;       // the file name, "Msvcrt40.dll"
    const char* const* names;  // the entry points' symbol names
    void** slots;              // filled with their addresses
    std::size_t count;
    // The type information of the library's classes, which the program's
    // derived classes refer to: copied whole from the library into room of
    // the program's own, on pages that are read-only once filled.
    const char* const* typeNames;
    char* const* typeCopies;
    const std::size_t* typeSizes;
    std::size_t typeCount;
    char* copiesBegin;
    char* copiesEnd;
};

// The program's libraries in the order they are loaded, each after those it
// needs; generated for each program by morvane_program().
extern const Win32ImportTable* const Win32ProgramImports[];
extern const std::size_t Win32ProgramImportCount;

// The folders searched, in order: the program's own folder, the folders
// configured relative to it (MORVANE_LIBRARY_SEARCH), the system directory.
std::vector<std::string> Win32LibrarySearchPath();

// The first file of that name along the search path, or nothing.
std::optional<std::string> Win32FindLibrary(const std::string& name, const std::vector<std::string>& searchPath);

// Loads every library of the tables and fills their slots. On failure the
// German text of what went wrong; empty on success.
std::string Win32LoadImports(const Win32ImportTable* const* tables, std::size_t count,
                             const std::vector<std::string>& searchPath);
