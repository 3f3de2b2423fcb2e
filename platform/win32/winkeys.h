// The keyboard's lock keys, as the status bar's indicators show them.
#pragma once

#include "wintypes.h"

#include <functional>

constexpr int VK_CAPITAL = 0x14;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;

// Bit 0 set while the key's mode is on (the key is "toggled"). Without a
// display to ask, every mode reads as off. The display is asked once when a
// window of the program gains the focus and after a lock key's own events,
// never on each call; the first time on a thread, the modes reading as off
// until its answer comes.
SHORT GetKeyState(int virtualKey);

// Tests answer in the display's place; an empty function asks the display
// again.
void Win32SetKeyStateSource(std::function<SHORT(int virtualKey)> source);
// For tests: the next question starts afresh, as the program's first does
// (on a thread, the modes off until its answer comes).
void Win32RestartKeyStates();
