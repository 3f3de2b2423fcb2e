#include "winkeys.h"

#include <cstdlib>

#if MORVANE_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace {

std::function<SHORT(int)>& source()
{
    static std::function<SHORT(int)> s;
    return s;
}

#if MORVANE_HAVE_X11
// One connection of our own, opened on first use: Qt's may be of another
// kind or none at all (the offscreen platform).
Display* display()
{
    static Display* d = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    return d;
}

SHORT fromIndicator(const char* name)
{
    Display* d = display();
    if (!d)
        return 0;
    Bool on = False;
    if (!XkbGetNamedIndicator(d, XInternAtom(d, name, False), nullptr, &on, nullptr, nullptr))
        return 0;
    return on ? 1 : 0;
}
#endif

} // namespace

void Win32SetKeyStateSource(std::function<SHORT(int)> s)
{
    source() = std::move(s);
}

SHORT GetKeyState(int virtualKey)
{
    if (source())
        return source()(virtualKey);
#if MORVANE_HAVE_X11
    switch (virtualKey) {
    case VK_CAPITAL: return fromIndicator("Caps Lock");
    case VK_NUMLOCK: return fromIndicator("Num Lock");
    case VK_SCROLL: return fromIndicator("Scroll Lock");
    }
#endif
    (void)virtualKey;
    return 0;
}
