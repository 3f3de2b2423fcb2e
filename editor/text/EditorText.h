// The editor's own German texts outside its string table: what its message
// boxes, its status bar and morvane-batch say. Standard C++ only, so that the
// picture core, the gesture layer, the view and morvane-batch all read them
// from here.
#pragma once

namespace EditorText {

// The matrix exception's messages.
inline constexpr const char* WrongDimension = "Falsche Dimension";
inline constexpr const char* NotInvertible = "Nicht invertierbar";

}  // namespace EditorText
