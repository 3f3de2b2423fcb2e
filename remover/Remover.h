// The uninstaller, callable as a whole: the program's entry runs it with
// the program's resources.
#pragma once

#include "winresource.h"

namespace Remover {

extern const HINSTANCE__ Resources;

// The whole removal; always 0.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

}  // namespace Remover
