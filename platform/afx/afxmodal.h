// The hook through which the framework's modal file and print dialogs are
// asked. A test installs a script that records the request and answers it;
// without one the real dialog is shown.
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
    unsigned dialogId = 0;             // resource id for Kind::dialog
};

struct ModalAnswer {
    bool accepted = false;
    std::string path;                  // chosen file, or a PDF to print into
    int result = 0;                    // dialog result
    std::function<void(void*)> fill;   // lets a script set a dialog's controls
};

using ModalHandler = std::function<std::optional<ModalAnswer>(const ModalRequest&)>;

ModalHandler AfxSetModalHandler(ModalHandler handler);
// The script's answer, or nothing when the real dialog must be shown.
std::optional<ModalAnswer> AfxAskModalScript(const ModalRequest& request);
