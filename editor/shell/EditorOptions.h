// The editor's own options, taken off the command line before the framework
// reads the rest (the files to open and the print switches).
#pragma once

#include <string>
#include <vector>

struct EditorOptions {
    enum Action { run, help, version, helpWindow, usage } action = run;
    std::string recordPath;   // --record DATEI; empty without it
    std::string helpPath;     // --hilfe DATEI: only the help window, on that file
    std::vector<char*> rest;  // argv without the editor's options, ending in a null pointer
    std::string problem;      // why the call is malformed (usage)
};

EditorOptions ParseEditorOptions(int argc, char** argv);

// The line of "--version": the program's name and the suite's version.
std::string EditorVersionText(const std::string& name);
