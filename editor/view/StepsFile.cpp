#include "StepsFile.h"

#include "EditorText.h"
#include "afxexcept.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

// A line of a steps file beyond this is refused rather than read on: no
// step is that long but a click series of a hundred thousand clicks.
constexpr std::size_t kLongestStepLine = 100000;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum { lineEnd, endOfFile, tooLong, failed };

std::string fileProblem(int error, const std::string& name)
{
    return EditorText::StepsFileProblem(
        CFileException(CFileException::OsErrorToException(error), error, name).ErrorText());
}

int readLine(std::FILE* file, std::string& line)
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
std::string stepOfLine(std::string line)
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

constexpr std::string_view kSizeComment = "# Bildgröße: ";

}  // namespace

bool StepList::Add(const std::string& text, const std::string& where)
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

bool StepList::AddFile(const std::string& path)
{
    const bool standardInput = path == "-";
    std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (!file) {
        m_strProblem = fileProblem(errno, path);
        return false;
    }
    const std::string name = standardInput ? EditorText::InTheStandardInput : path;
    const std::string fileName = standardInput ? EditorText::StandardInput : path;
    bool ok = true;
    std::string line;
    for (long number = 1; ok; ++number) {
        const int end = readLine(file, line);
        const std::string where = EditorText::LineIn(number, name);
        if (end == tooLong) {
            m_strProblem = where + EditorText::LongerThan(kLongestStepLine);
            ok = false;
        } else if (end == failed) {
            m_strProblem = fileProblem(errno, fileName);
            ok = false;
        } else if (const std::size_t nul = line.find('\0'); nul != std::string::npos) {
            // A text file has none; whatever follows one is no step.
            m_strProblem = where + EditorText::NulByteAt(nul + 1);
            ok = false;
        } else {
            // Editors elsewhere may begin a UTF-8 file with a byte-order mark.
            if (number == 1 && line.starts_with(kByteOrderMark))
                line.erase(0, kByteOrderMark.size());
            const std::string step = stepOfLine(line);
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

// Multiplies the coordinates by the scale, rounding half up.
bool StepList::Scale(GestureStep& step, std::string& why) const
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

std::string StepList::FormatScale() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", m_scale);
    return text;
}

std::string StepsFileSizeComment(int width, int height)
{
    return std::string(kSizeComment) + std::to_string(width) + " x " + std::to_string(height);
}

std::optional<int> StepsFilePictureWidth(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::optional<int> width;
    std::string line;
    for (int end = lineEnd; end == lineEnd && !width;) {
        end = readLine(file, line);
        if (line.starts_with(kByteOrderMark))
            line.erase(0, kByteOrderMark.size());
        if (!stepOfLine(line).empty())
            break;
        int w = 0, h = 0;
        if (line.starts_with(kSizeComment) && std::sscanf(line.c_str() + kSizeComment.size(), "%d x %d", &w, &h) == 2 &&
            w > 0 && h > 0)
            width = w;
    }
    std::fclose(file);
    return width;
}
