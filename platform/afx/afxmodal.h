// How the framework's modal file and print dialogs are asked: through its
// services (afxservices.h), where a test's script records the request and
// answers it; without an answer the real dialog is shown.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ModalRequest {
    enum Kind { openFile, saveFile, print, printSetup, dialog } kind;
    std::string title;
    std::vector<std::string> filters;  // file dialogs, in their order
    std::string initialPath;
    unsigned dialogId = 0;  // resource id for Kind::dialog
};

struct ModalAnswer {
    bool accepted = false;
    std::string path;                 // chosen file, or a PDF to print into
    int result = 0;                   // dialog result
    std::function<void(void*)> fill;  // lets a script set a dialog's controls
};

// The script's answer, or nothing when the real dialog must be shown.
std::optional<ModalAnswer> AfxAskModalScript(const ModalRequest& request);
