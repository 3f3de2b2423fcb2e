// The installer, callable as a whole: the program's entry runs it with the
// program's resources.
#pragma once

#include "winresource.h"

namespace Setup {

extern const HINSTANCE__ Resources;

// The whole installation; always 0.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

}  // namespace Setup
