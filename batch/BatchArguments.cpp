// Parses morvane-batch's command line and its steps file.
#include "BatchArguments.h"

#include "EditorText.h"
#include "MorvaneVersion.h"
#include "StepsFile.h"
#include "afxexcept.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// A malformed call: its reason and the usage line, exit code 2.
BatchCall usage(const std::string& problem)
{
    std::fprintf(stderr, "morvane-batch: %s\n%s", problem.c_str(), EditorText::BatchUsage);
    return {std::nullopt, 2};
}

bool parseQuality(const char* text, int& quality)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 100)
        return false;
    quality = static_cast<int>(value);
    return true;
}

bool parseScale(const char* text, double& scale)
{
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(value) || value <= 0)
        return false;
    scale = value;
    return true;
}

}  // namespace

BatchCall ParseBatchArguments(int argc, char** argv)
{
    BatchArguments arguments;
    double scale = 1.0;
    const char* stepsFile = nullptr;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            std::fputs(EditorText::BatchHelp, stdout);
            return {};
        }
        if (option == "--version") {
            std::puts("morvane-batch " MORVANE_VERSION);
            return {};
        }
        if (option == "--progressive") {
            arguments.jpeg.progressive = TRUE;
        } else if (option == "--smooth") {
            arguments.smooth = true;
        } else if (option == "--quality") {
            if (i + 1 >= argc || !parseQuality(argv[i + 1], arguments.jpeg.quality))
                return usage(EditorText::QualityNeedsNumber);
            ++i;
        } else if (option == "--scale") {
            if (i + 1 >= argc || !parseScale(argv[i + 1], scale))
                return usage(EditorText::ScaleNeedsNumber);
            ++i;
        } else if (option == "--steps") {
            if (i + 1 >= argc || !*argv[i + 1])
                return usage(EditorText::StepsNeedsFile);
            if (stepsFile)
                return usage(EditorText::StepsOnlyOnce);
            stepsFile = argv[++i];
        } else if (option == "--") {
            ++i;
            break;
        } else {
            return usage(EditorText::UnknownOption(option));
        }
    }
    if (argc - i < 2)
        return usage(EditorText::ArgumentsMissing);
    arguments.input = argv[i];
    arguments.output = argv[i + 1];
    StepList steps(scale);
    for (int s = i + 2; s < argc; ++s)
        if (!steps.Add(argv[s], ""))
            return usage(steps.Problem());
    if (stepsFile && !steps.AddFile(stepsFile))
        return usage(steps.Problem());
    arguments.steps = steps.TakeSteps();
    return {std::move(arguments), 0};
}
