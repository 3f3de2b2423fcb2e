#include "winloader.h"

#include "winuserdirs.h"

#include <cerrno>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <limits.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MORVANE_LIBRARY_SEARCH
#define MORVANE_LIBRARY_SEARCH ""
#endif

namespace {

std::optional<std::string> programFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::nullopt;
    std::string folder(path, static_cast<std::size_t>(length));
    const std::size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos)
        return std::nullopt;
    folder.resize(slash == 0 ? 1 : slash);
    return folder;
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

// A C++ entry point as it is written, not as it is mangled.
std::string readable(const char* symbol)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(symbol, nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(symbol);
}

}  // namespace

std::vector<std::string> Win32LibrarySearchPath()
{
    std::vector<std::string> path;
    if (const std::optional<std::string> own = programFolder()) {
        path.push_back(*own);
        const std::string relative = MORVANE_LIBRARY_SEARCH;
        for (std::size_t start = 0; start < relative.size();) {
            std::size_t end = relative.find(':', start);
            if (end == std::string::npos)
                end = relative.size();
            if (end > start)
                path.push_back(joined(*own, relative.substr(start, end - start)));
            start = end + 1;
        }
    }
    if (const std::optional<std::string> system = Win32DefaultSystemDirectory())
        path.push_back(*system);
    return path;
}

std::optional<std::string> Win32FindLibrary(const std::string& name, const std::vector<std::string>& searchPath)
{
    for (const std::string& folder : searchPath) {
        const std::string candidate = joined(folder, name);
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return candidate;
    }
    return std::nullopt;
}

std::string Win32LoadImports(const Win32ImportTable* const* tables, std::size_t count,
                             const std::vector<std::string>& searchPath)
{
    for (std::size_t t = 0; t < count; ++t) {
        const Win32ImportTable& table = *tables[t];
        const std::optional<std::string> file = Win32FindLibrary(table.library, searchPath);
        if (!file) {
            std::string text = std::string("Die Datei ") + table.library + " wurde nicht gefunden.\n\nGesucht in:";
            for (const std::string& folder : searchPath)
                text += "\n" + folder;
            return text;
        }
        // Global, so that a library loaded later finds the symbols of those
        // before it, as it would had the dynamic loader loaded them.
        void* library = dlopen(file->c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!library) {
            const char* why = dlerror();
            return "Die Datei " + *file + " konnte nicht geladen werden.\n\n" + (why ? why : "");
        }
        for (std::size_t i = 0; i < table.count; ++i) {
            dlerror();
            void* entry = dlsym(library, table.names[i]);
            if (!entry)
                return "Der Einsprungpunkt " + readable(table.names[i]) + " wurde in der Datei " + *file +
                       " nicht gefunden.";
            table.slots[i] = entry;
        }
        for (std::size_t i = 0; i < table.typeCount; ++i) {
            dlerror();
            const void* type = dlsym(library, table.typeNames[i]);
            if (!type)
                return "Der Einsprungpunkt " + readable(table.typeNames[i]) + " wurde in der Datei " + *file +
                       " nicht gefunden.";
            std::memcpy(table.typeCopies[i], type, table.typeSizes[i]);
        }
        if (table.copiesEnd > table.copiesBegin &&
            mprotect(table.copiesBegin, static_cast<std::size_t>(table.copiesEnd - table.copiesBegin), PROT_READ) != 0)
            return "Die Datei " + *file + " konnte nicht geladen werden.\n\n" + std::strerror(errno);
    }
    return {};
}
