// Going back and forward through a document's steps. Every position is the
// state the steps up to it leave, as if they had just been made: the
// picture, the picture the next "Rückgängig" restores, the modified flag and
// the record (with any file kept equal to it). Going back puts back what the
// kept states hold, or replays from the opened picture where they no longer
// reach; going forward replays the step.
#pragma once

#include <cstddef>
#include <string>

class CMorvaneDoc;

namespace StepHistory {

// The number of steps up to the current one, and of all steps.
std::size_t Position(CMorvaneDoc& doc);
std::size_t Length(CMorvaneDoc& doc);
// Brings the document to the state after its first `steps` steps; the views
// are told what changed when they next repaint. False when there is no
// picture or no such position.
bool GoTo(CMorvaneDoc& doc, std::size_t steps);
// A step's line in German words, as the window "Verlauf" lists it.
std::string Describe(const std::string& line);

// Writes the steps up to the current one into a file, after a comment line
// naming the picture's size: what a recording of them holds. False, with
// *problem saying why in German, when the file could not be written.
bool SaveSteps(CMorvaneDoc& doc, const std::string& path, std::string* problem);
// Applies the steps of such a file to the picture as steps of its history,
// scaled by the ratio of the picture's width to the one the file names (as
// morvane-batch --scale does). A malformed file changes nothing: false, with
// morvane-batch's message in *problem.
bool ApplySteps(CMorvaneDoc& doc, const std::string& path, std::string* problem);

}  // namespace StepHistory
