#include "EditorOptions.h"
#include "MorvaneApp.h"

#include <cstdio>
#include <filesystem>

// The one application object, constructed before start-up.
CMorvaneApp theApp;

int main(int argc, char** argv)
{
    // Help, the version and a malformed call need no display: answered before the
    // framework starts.
    EditorOptions options = ParseEditorOptions(argc, argv);
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    switch (options.action) {
    case EditorOptions::help:
        std::fputs(EditorHelpText(name).c_str(), stdout);
        return 0;
    case EditorOptions::version:
        std::fputs(EditorVersionText(name).c_str(), stdout);
        return 0;
    case EditorOptions::usage:
        std::fprintf(stderr, "%s: %s\n%s", name.c_str(), options.problem.c_str(), EditorUsageText(name).c_str());
        return 2;
    case EditorOptions::run:
        break;
    }
    theApp.m_strRecordPath = options.recordPath;
    return AfxWinMain(static_cast<int>(options.rest.size()) - 1, options.rest.data());
}
