#include "EditorOptions.h"

#include "EditorText.h"
#include "MorvaneVersion.h"

#include <cstring>

EditorOptions ParseEditorOptions(int argc, char** argv)
{
    EditorOptions options;
    options.rest.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            options.action = EditorOptions::help;
            return options;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            options.action = EditorOptions::version;
            return options;
        }
        // The options that name a file after them.
        std::string* file = std::strcmp(argv[i], "--record") == 0  ? &options.recordPath
                            : std::strcmp(argv[i], "--hilfe") == 0 ? &options.helpPath
                                                                   : nullptr;
        if (file) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                options.action = EditorOptions::usage;
                options.problem = EditorText::NeedsFile(argv[i]);
                return options;
            }
            *file = argv[++i];
            continue;
        }
        options.rest.push_back(argv[i]);
    }
    // The steps belong to one picture: the one named first.
    if (!options.recordPath.empty() && options.rest.size() < 2) {
        options.action = EditorOptions::usage;
        options.problem = EditorText::RecordNeedsPicture;
    } else if (!options.helpPath.empty()) {
        const bool alone = options.rest.size() < 2 && options.recordPath.empty();
        options.action = alone ? EditorOptions::helpWindow : EditorOptions::usage;
        options.problem = alone ? "" : EditorText::HelpWindowOnly;
    }
    options.rest.push_back(nullptr);
    return options;
}

std::string EditorVersionText(const std::string& name)
{
    return name + " " MORVANE_VERSION "\n";
}
