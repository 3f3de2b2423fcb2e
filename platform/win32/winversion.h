// Version resources as the files carry them: every program and library of
// the suite holds one section ".morvane.version" of "Key=Value" strings, each
// ended by a NUL, which Win32GetFileVersion reads from a file without loading
// it (Setup and Remover ask which build an installed file is). A file declares
// its own with WIN32_VERSION_STAMP once, in a source only it is built from.
#pragma once

#include "MorvaneVersion.h"
#include "wintypes.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#define WIN32_VERSION_SECTION ".morvane.version"

// The file's names and its FileVersion as four parts ("1.0.3.0"); the
// product's version is the build's.
#define WIN32_VERSION_STAMP(originalFilename, internalName, fileVersionParts)                                 \
    [[gnu::used, gnu::section(WIN32_VERSION_SECTION)]] static const char kWin32VersionStamp[] =               \
        "OriginalFilename=" originalFilename "\0InternalName=" internalName "\0FileVersion=" fileVersionParts \
        "\0ProductVersion=" MORVANE_VERSION_PARTS "\0Version=" MORVANE_VERSION

struct Win32FileVersion {
    std::string originalFilename;
    std::string internalName;
    std::array<WORD, 4> fileVersion{};
    std::array<WORD, 4> productVersion{};
    std::string version;  // as the programs show it: "1.7.274", "1.7.274+dirty"
};

// The version resource of the file at path; nothing when it is no program or
// library of the suite (not a regular file, not ELF, no such section, or a
// section that does not say the names and both versions).
std::optional<Win32FileVersion> Win32GetFileVersion(LPCSTR path);

// The SHA-256 of a regular file's bytes in lower-case hex; empty when it
// cannot be read.
std::string Win32FileSha256(LPCSTR path);

// Whether the file is an ELF file whose bytes hold every one of the names
// (each between NULs, as a string table keeps it): how a program or library
// built before its version resource is told.
bool Win32ElfHoldsNames(LPCSTR path, std::initializer_list<std::string_view> names);

// Whether first was built before second: their product versions' order.
bool Win32IsEarlierVersion(const std::array<WORD, 4>& first, const std::array<WORD, 4>& second);
