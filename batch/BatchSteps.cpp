#include "BatchSteps.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

bool parseInt(const std::string& text, int& out)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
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

} // namespace

std::optional<BatchStep> ParseBatchStep(const std::string& text)
{
    if (text == "undo")
        return BatchStep{BatchStep::undo, {}, {}};
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string name = text.substr(0, colon);
    std::vector<std::string> parts = splitCommas(text.substr(colon + 1));

    BatchStep step{BatchStep::pointA, {}, {}};
    std::size_t count = 4;
    if (name == "a") {
        step.kind = BatchStep::pointA;
    } else if (name == "b") {
        step.kind = BatchStep::pointB;
    } else if (name == "curve") {
        step.kind = BatchStep::curve;
        count = 8;
    } else if (name == "scale") {
        step.kind = BatchStep::scale;
        if (parts.size() != 5 || parts.back().find_first_not_of("+-") != std::string::npos)
            return std::nullopt;
        step.clicks = parts.back();
        parts.pop_back();
    } else {
        return std::nullopt;
    }
    if (parts.size() != count)
        return std::nullopt;
    for (const std::string& part : parts) {
        int value;
        if (!parseInt(part, value))
            return std::nullopt;
        step.coords.push_back(value);
    }
    return step;
}
