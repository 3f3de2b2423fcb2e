// Steps in morvane-batch's syntax, as its command line and a steps file give
// them (one a line, "#" starts a comment), checked and scaled before any is
// run: morvane-batch reads them so, and so does the editor's "Schritte
// anwenden…".
#pragma once

#include "GestureSteps.h"

#include <optional>
#include <string>
#include <vector>

class StepList {
public:
    // Every coordinate is multiplied by scale and rounded half up.
    explicit StepList(double scale) : m_scale(scale) {}

    // Adds a step; false, with the reason, when it is malformed. where names
    // the place of a line in a steps file.
    bool Add(const std::string& text, const std::string& where);
    // Adds the steps of a file, one a line; "-" is the standard input.
    bool AddFile(const std::string& path);

    std::vector<GestureStep> TakeSteps() { return std::move(m_steps); }
    const std::string& Problem() const { return m_strProblem; }

private:
    bool Scale(GestureStep& step, std::string& why) const;
    std::string FormatScale() const;

    double m_scale;
    std::vector<GestureStep> m_steps;
    std::string m_strProblem;
};

// The comment line "Schritte speichern…" begins a file with, naming the size
// of the picture the steps were made on.
std::string StepsFileSizeComment(int width, int height);
// The picture width such a line names in the file's leading comments.
std::optional<int> StepsFilePictureWidth(const std::string& path);
