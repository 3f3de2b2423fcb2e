#include "GestureSteps.h"

#include "EditorText.h"

#include <cerrno>
#include <cstdlib>

namespace {

enum class Number { ok, notANumber, outOfRange };

Number parseCoordinate(const std::string& text, int& out)
{
    if (text.empty())
        return Number::notANumber;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size())  // a NUL inside ends strtoll early
        return Number::notANumber;
    if (errno != 0 || value < -kGestureCoordinateLimit || value > kGestureCoordinateLimit)
        return Number::outOfRange;
    out = static_cast<int>(value);
    return Number::ok;
}

std::vector<std::string> splitCommas(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        parts.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos)
            return parts;
        from = comma + 1;
    }
}

std::optional<GestureStep> refuse(std::string* problem, const std::string& why)
{
    if (problem)
        *problem = why;
    return std::nullopt;
}

}  // namespace

std::optional<GestureStep> ParseGestureStep(const std::string& text, std::string* problem)
{
    if (text == "undo")
        return GestureStep{GestureStep::undo, {}, {}};
    if (text == "smooth:on")
        return GestureStep{GestureStep::smoothOn, {}, {}};
    if (text == "smooth:off")
        return GestureStep{GestureStep::smoothOff, {}, {}};
    if (text.starts_with("smooth:"))
        return refuse(problem, EditorText::SmoothIsOnOrOff);
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return refuse(problem, EditorText::UnknownStep);
    const std::string name = text.substr(0, colon);
    std::vector<std::string> parts = splitCommas(text.substr(colon + 1));

    GestureStep step{GestureStep::pointA, {}, {}};
    std::size_t count = 4;
    if (name == "a") {
        step.kind = GestureStep::pointA;
    } else if (name == "b") {
        step.kind = GestureStep::pointB;
    } else if (name == "curve") {
        step.kind = GestureStep::curve;
        count = 8;
    } else if (name == "scale") {
        step.kind = GestureStep::scale;
        if (parts.size() != 5)
            return refuse(problem, EditorText::ScaleNeedsCoordinatesAndClicks);
        if (parts.back().find_first_not_of("+-") != std::string::npos)
            return refuse(problem, EditorText::ClicksArePlusAndMinus);
        step.clicks = parts.back();
        parts.pop_back();
    } else {
        return refuse(problem, EditorText::UnknownStep);
    }
    if (parts.size() != count)
        return refuse(problem, EditorText::NeedsCoordinates(name, count));
    for (const std::string& part : parts) {
        int value;
        switch (parseCoordinate(part, value)) {
        case Number::notANumber: return refuse(problem, EditorText::NotAWholeNumber(part));
        case Number::outOfRange: return refuse(problem, EditorText::CoordinateOutOfRange(part));
        case Number::ok: break;
        }
        step.coords.push_back(value);
    }
    return step;
}

bool RecordedSmooth(const std::vector<std::string>& lines)
{
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (*line == "smooth:on")
            return true;
        if (*line == "smooth:off")
            return false;
    }
    return false;
}

std::string FormatGestureStep(const GestureStep& step)
{
    std::string text;
    switch (step.kind) {
    case GestureStep::pointA: text = "a:"; break;
    case GestureStep::pointB: text = "b:"; break;
    case GestureStep::curve: text = "curve:"; break;
    case GestureStep::scale: text = "scale:"; break;
    case GestureStep::undo: return "undo";
    case GestureStep::smoothOn: return "smooth:on";
    case GestureStep::smoothOff: return "smooth:off";
    }
    for (std::size_t i = 0; i < step.coords.size(); ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(step.coords[i]);
    }
    if (step.kind == GestureStep::scale)
        text += ',' + step.clicks;
    return text;
}
