#include "StepHistory.h"

#include "EditorText.h"
#include "GestureSteps.h"
#include "MorvaneDoc.h"
#include "StepReplay.h"
#include "StepsFile.h"
#include "afxexcept.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

using Buffer = WorkImage::Buffer;

// Going back from the current position to `steps` with the kept states
// alone; false, with nothing changed, when a state it needs was dropped.
bool restoreKept(CMorvaneDoc& doc, std::size_t steps)
{
    WorkImage& image = *doc.GetWorkImage();
    StepRecord& record = doc.GetStepRecord();
    StepStates& states = doc.GetStepStates();
    const std::size_t current = record.Lines().size();
    // A last gesture's picture before it is the source itself; every other
    // step's is in its kept state.
    const bool lastIsGesture = StepStates::IsGesture(record.Lines().back());
    std::size_t fromState = lastIsGesture ? current - 1 : current;
    for (std::size_t k = fromState; k > steps; --k)
        if (!states.Kept(k))
            return false;
    // The source of position `steps` is the picture before its last gesture.
    std::size_t sourceDown = steps;
    for (; sourceDown >= 1; --sourceDown) {
        if (!states.Kept(sourceDown))
            return false;
        if (states.IsGestureStep(sourceDown))
            break;
    }
    // The last step goes ahead and is replayed when it is gone forward to:
    // what it changed needs no keeping.
    if (lastIsGesture)
        image.RestoreWorking();
    for (std::size_t k = fromState; k > steps; --k)
        image.WritePatch(*states.Kept(k), Buffer::working);
    image.SaveSource();
    for (std::size_t k = steps; k >= 1 && k >= sourceDown; --k)
        image.WritePatch(*states.Kept(k), Buffer::source);
    for (std::size_t k = current; k > steps; --k)
        record.StepBack();
    states.Truncate(steps);
    return true;
}

// Back to the opened picture, every step ahead.
void restoreOpened(CMorvaneDoc& doc)
{
    WorkImage& image = *doc.GetWorkImage();
    StepRecord& record = doc.GetStepRecord();
    StepStates& states = doc.GetStepStates();
    // The last step's tiles of the opened picture are kept with its state.
    states.KeepLast(image, record);
    for (const WorkImage::Patch& tile : states.Opened())
        image.WritePatch(tile, Buffer::working);
    image.SaveSource();
    while (!record.Lines().empty())
        record.StepBack();
    states.Truncate(0);
}

bool forward(CMorvaneDoc& doc)
{
    StepRecord& record = doc.GetStepRecord();
    std::vector<std::string> ahead = record.TakeAhead();
    const std::int64_t savedAt = record.SavedAt();
    // Only lines the history itself wrote are ahead; they parse.
    const std::optional<GestureStep> step = ParseGestureStep(ahead.front());
    if (step) {
        StepReplayer replayer(doc);
        replayer.Run(*step);
        ahead.erase(ahead.begin());
    }
    record.PutAhead(std::move(ahead));
    record.SetSavedAt(savedAt);
    return step.has_value();
}

}  // namespace

namespace StepHistory {

std::size_t Position(CMorvaneDoc& doc)
{
    return doc.GetStepRecord().Lines().size();
}

std::size_t Length(CMorvaneDoc& doc)
{
    return Position(doc) + doc.GetStepRecord().Ahead().size();
}

bool GoTo(CMorvaneDoc& doc, std::size_t steps)
{
    if (!doc.GetWorkImage() || steps > Length(doc))
        return false;
    const std::size_t current = Position(doc);
    if (steps < current && !restoreKept(doc, steps))
        restoreOpened(doc);
    while (Position(doc) < steps && forward(doc)) {}
    const StepRecord& record = doc.GetStepRecord();
    doc.SetModifiedFlag(record.SavedAt() != static_cast<std::int64_t>(record.Lines().size()));
    return true;
}

std::string Describe(const std::string& line)
{
    const std::optional<GestureStep> step = ParseGestureStep(line);
    if (!step)
        return line;
    switch (step->kind) {
    case GestureStep::pointA: return EditorText::HistoryPointA;
    case GestureStep::pointB: return EditorText::HistoryPointB;
    case GestureStep::curve: return EditorText::HistoryCurve;
    case GestureStep::undo: return EditorText::HistoryUndo;
    case GestureStep::smoothOn: return EditorText::HistorySmoothOn;
    case GestureStep::smoothOff: return EditorText::HistorySmoothOff;
    case GestureStep::scale: break;
    }
    // The clicks in their runs: "Vergrößern ×2, Verkleinern".
    std::string words;
    for (std::size_t i = 0; i < step->clicks.size();) {
        const std::size_t end = std::min(step->clicks.find_first_not_of(step->clicks[i], i), step->clicks.size());
        if (!words.empty())
            words += ", ";
        words += EditorText::HistoryClicks(step->clicks[i] == '+' ? EditorText::HistoryGrow : EditorText::HistoryShrink,
                                           end - i);
        i = end;
    }
    return words;
}

bool SaveSteps(CMorvaneDoc& doc, const std::string& path, std::string* problem)
{
    std::string text = StepsFileSizeComment(doc.GetImageSize().cx, doc.GetImageSize().cy) + '\n';
    for (const std::string& line : doc.GetStepRecord().Lines())
        text += line + '\n';
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    int error = errno;
    if (file && std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written && problem)
        *problem = EditorText::CannotSaveSteps(
            CFileException(CFileException::OsErrorToException(error), error, path).ErrorText());
    return written;
}

bool ApplySteps(CMorvaneDoc& doc, const std::string& path, std::string* problem)
{
    if (!doc.GetWorkImage())
        return false;
    const int width = doc.GetImageSize().cx;
    const std::optional<int> madeOn = StepsFilePictureWidth(path);
    StepList list(madeOn && *madeOn != width ? static_cast<double>(width) / *madeOn : 1.0);
    if (!list.AddFile(path)) {
        if (problem)
            *problem = list.Problem();
        return false;
    }
    StepReplayer replayer(doc);
    // The file's steps sample as morvane-batch replays them: as its own
    // smooth lines say, nearest until one does.
    replayer.SetSmooth(false);
    for (const GestureStep& step : list.TakeSteps())
        replayer.Run(step);
    return true;
}

}  // namespace StepHistory
