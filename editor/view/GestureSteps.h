// The steps of morvane-batch's syntax: what the editor records of its
// gestures and what the batch replays. Points are picture coordinates as the
// view hands them to the gestures: pixels from the picture's top left corner,
// y downwards, possibly outside the picture.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct GestureStep {
    // smoothOn and smoothOff switch the sampling of the steps that follow
    // ("Glatt verzerren"); they carry no coordinates.
    enum Kind { pointA, pointB, curve, scale, undo, smoothOn, smoothOff } kind;
    std::vector<int> coords;  // 4 (a, b, scale) or 8 (curve) points' x and y
    std::string clicks;       // scale: '+' grows, '-' shrinks
};

// Coordinates beyond this either way are refused: no window reaches them,
// and every sum of the gesture layer and the engine then stays in range.
inline constexpr int kGestureCoordinateLimit = 1000000;

// Null when the text is not a step; *problem then says why, in German.
std::optional<GestureStep> ParseGestureStep(const std::string& text, std::string* problem = nullptr);

// Whether steps after these lines sample smoothly: what the last smooth
// line says, off without one.
bool RecordedSmooth(const std::vector<std::string>& lines);

// The step as one line of text (without line end) that ParseGestureStep reads
// back as the same step.
std::string FormatGestureStep(const GestureStep& step);
