// Where the layer meets Qt: the program start and the widget behind a window.
#pragma once

#include "wintypes.h"

class QWidget;

using WINMAIN = int (*)(HINSTANCE, HINSTANCE, LPSTR, int);

// The program entry: starts the application with German texts and runs
// winMain with the program's resources.
int Win32Run(int argc, char** argv, HINSTANCE instance, WINMAIN winMain);

QWidget* Win32WidgetOf(HWND window);
// A handle for a widget the layer did not make (a frame of the framework), so
// that it can own dialogs; it lives as long as the widget.
HWND Win32HandleOf(QWidget* widget);
