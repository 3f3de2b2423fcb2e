// Parses morvane-batch's command line and its steps file.
#include "BatchArguments.h"

#include "EditorText.h"
#include "MorvaneVersion.h"
#include "afxexcept.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// A line of a steps file beyond this is refused rather than read on: no
// step is that long but a click series of a hundred thousand clicks.
constexpr std::size_t kLongestStepLine = 100000;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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

// The steps of the call, checked before anything is read or written.
class StepList {
public:
    explicit StepList(double scale) : m_scale(scale) {}

    // Adds a step; false, with the reason, when it is malformed. where names
    // the place of a line in a steps file.
    bool Add(const std::string& text, const std::string& where)
    {
        std::string why;
        std::optional<GestureStep> step = ParseGestureStep(text, &why);
        if (step && !Scale(*step, why))
            step.reset();
        if (!step) {
            m_strProblem = EditorText::InvalidStep(where, text, why);
            return false;
        }
        m_steps.push_back(std::move(*step));
        return true;
    }

    // Adds the steps of a file, one a line; "-" is the standard input.
    bool AddFile(const std::string& path)
    {
        const bool standardInput = path == "-";
        std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
        if (!file) {
            m_strProblem = FileProblem(errno, path);
            return false;
        }
        const std::string name = standardInput ? EditorText::InTheStandardInput : path;
        const std::string fileName = standardInput ? EditorText::StandardInput : path;
        bool ok = true;
        std::string line;
        for (long number = 1; ok; ++number) {
            const int end = ReadLine(file, line);
            const std::string where = EditorText::LineIn(number, name);
            if (end == tooLong) {
                m_strProblem = where + EditorText::LongerThan(kLongestStepLine);
                ok = false;
            } else if (end == failed) {
                m_strProblem = FileProblem(errno, fileName);
                ok = false;
            } else if (const std::size_t nul = line.find('\0'); nul != std::string::npos) {
                // A text file has none; whatever follows one is no step.
                m_strProblem = where + EditorText::NulByteAt(nul + 1);
                ok = false;
            } else {
                // Editors elsewhere may begin a UTF-8 file with a byte-order mark.
                if (number == 1 && line.starts_with(kByteOrderMark))
                    line.erase(0, kByteOrderMark.size());
                const std::string step = StepOfLine(line);
                if (!step.empty())
                    ok = Add(step, where);
                if (end == endOfFile)
                    break;
            }
        }
        if (!standardInput)
            std::fclose(file);
        return ok;
    }

    std::vector<GestureStep> TakeSteps() { return std::move(m_steps); }
    const std::string& Problem() const { return m_strProblem; }

private:
    enum { lineEnd, endOfFile, tooLong, failed };

    static std::string FileProblem(int error, const std::string& name)
    {
        return EditorText::StepsFileProblem(
            CFileException(CFileException::OsErrorToException(error), error, name).ErrorText());
    }

    static int ReadLine(std::FILE* file, std::string& line)
    {
        line.clear();
        for (int c; (c = std::getc(file)) != EOF;) {
            if (c == '\n')
                return lineEnd;
            if (line.size() == kLongestStepLine)
                return tooLong;
            line.push_back(static_cast<char>(c));
        }
        return std::ferror(file) ? failed : endOfFile;
    }

    // The step on a line: without its comment and the blanks around it
    // (a line end of CR LF included).
    static std::string StepOfLine(std::string line)
    {
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        const char* const blanks = " \t\r\v\f";
        const std::size_t first = line.find_first_not_of(blanks);
        if (first == std::string::npos)
            return {};
        return line.substr(first, line.find_last_not_of(blanks) - first + 1);
    }

    // Multiplies the coordinates by the scale, rounding half up.
    bool Scale(GestureStep& step, std::string& why) const
    {
        if (m_scale == 1.0)
            return true;
        for (int& c : step.coords) {
            const double scaled = std::floor(c * m_scale + 0.5);
            if (scaled < -kGestureCoordinateLimit || scaled > kGestureCoordinateLimit) {
                why = EditorText::ScaledCoordinateOutOfRange(c, FormatScale());
                return false;
            }
            c = static_cast<int>(scaled);
        }
        return true;
    }

    std::string FormatScale() const
    {
        char text[64];
        std::snprintf(text, sizeof text, "%g", m_scale);
        return text;
    }

    double m_scale;
    std::vector<GestureStep> m_steps;
    std::string m_strProblem;
};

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
