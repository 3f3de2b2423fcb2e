// Where the per-user locations lie by default, after the freedesktop
// base-directory conventions. Inline and state-free, so that the program's
// own library loader (winloader.cpp), which runs before the layer is loaded,
// finds the system directory exactly where the layer reports it.
#pragma once

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

// An XDG variable counts only when it holds an absolute path.
inline std::optional<std::string> Win32AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (value && value[0] == '/')
        return std::string(value);
    return std::nullopt;
}

// The running user's home: $HOME, or the password database's entry.
inline std::optional<std::string> Win32UserHome()
{
    if (auto h = Win32AbsoluteEnv("HOME"))
        return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return std::string(pw->pw_dir);
    return std::nullopt;
}

// The per-user folder that stands for the system directory.
inline std::optional<std::string> Win32DefaultSystemDirectory()
{
    if (const std::optional<std::string> h = Win32UserHome())
        return *h + "/.local/lib";
    return std::nullopt;
}
