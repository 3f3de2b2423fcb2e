// Going back and forward through a document's steps. Every position is the
// state the steps up to it leave, as if they had just been made: the
// picture, the picture the next "Rückgängig" restores, the modified flag and
// the record (with any file kept equal to it). Going back puts back what the
// kept states hold, or replays from the opened picture where they no longer
// reach; going forward replays the step.
#pragma once

#include <cstddef>

class CMorvaneDoc;

namespace StepHistory {

// The number of steps up to the current one, and of all steps.
std::size_t Position(CMorvaneDoc& doc);
std::size_t Length(CMorvaneDoc& doc);
// Brings the document to the state after its first `steps` steps; the views
// are told what changed when they next repaint. False when there is no
// picture or no such position.
bool GoTo(CMorvaneDoc& doc, std::size_t steps);

}  // namespace StepHistory
