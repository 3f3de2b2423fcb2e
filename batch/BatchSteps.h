// The steps of a morvane-batch run, parsed from the command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct BatchStep {
    enum Kind { pointA, pointB, curve, scale, undo } kind;
    std::vector<int> coords;  // 4 (a, b, scale) or 8 (curve) window points
    std::string clicks;       // scale: '+' grows, '-' shrinks
};

// Null when the text is not a step.
std::optional<BatchStep> ParseBatchStep(const std::string& text);
