// The start of an installed program: its libraries are loaded before any
// other code of the program runs, including its static constructors.
#include "winloader.h"
// After the loader's header: Qt's keywords would clash with its names.
#include "wincentredbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string programName(const char* argv0)
{
    std::string name = argv0 ? argv0 : "";
    if (const std::size_t slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    return name;
}

bool displayAvailable()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(variable); value && *value)
            return true;
    return false;
}

[[noreturn]] void refuseStart(int argc, char** argv, const std::string& text)
{
    const std::string caption = programName(argc > 0 ? argv[0] : nullptr);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    if (displayAvailable()) {
        QApplication app(argc, argv);
        Win32CentredMessageBox box(QMessageBox::Critical, QString::fromStdString(caption), QString::fromStdString(text),
                                   QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    std::exit(EXIT_FAILURE);
}

// Priority 101 runs first among the program's constructors; the system
// libraries the program names are initialised by then.
__attribute__((constructor(101))) void loadLibraries(int argc, char** argv, char**)
{
    const std::string failure = Win32LoadImports(Win32ProgramImports, Win32ProgramImportCount,
                                                 Win32LibrarySearchPath());
    if (!failure.empty())
        refuseStart(argc, argv, failure);
}

}  // namespace
