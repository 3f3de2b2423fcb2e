// The command line of morvane-batch, checked before anything is read or written.
#pragma once

#include "GestureSteps.h"
#include "Image.h"

#include <optional>
#include <string>
#include <vector>

struct BatchArguments {
    std::string input;
    std::string output;
    std::vector<GestureStep> steps;
    JpegSaveOptions jpeg{80, FALSE};
    bool smooth = false;  // --smooth: the steps begin with "Glatt verzerren" on
};

// What parsing the command line came to: arguments to run, or the exit code
// of a call that ends here (--help, --version, a malformed call, whose usage
// line has been printed).
struct BatchCall {
    std::optional<BatchArguments> arguments;
    int exitCode = 0;
};

BatchCall ParseBatchArguments(int argc, char** argv);
