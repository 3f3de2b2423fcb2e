#include "winkeys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include <array>
#include <cstdlib>

#if MORVANE_HAVE_X11
#include <X11/XKBlib.h>
// Qt's event types of the same names are meant below.
#undef KeyPress
#undef KeyRelease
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

// What the keyboard says, asked of the display: a round trip each.
SHORT askDisplay(int virtualKey)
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
    return 0;
}

constexpr std::array<int, 3> kLockKeys = {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};

// The lock keys' modes, asked of the display only when they may have
// changed: when a window of the program gains the focus (the keys may have
// been pressed elsewhere) and after a lock key's own press or release.
// Asked on every idle pass, three round trips to the X server would follow
// every mouse move.
class LockKeys : public QObject {
public:
    LockKeys()
    {
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            app->installEventFilter(this);
            connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
                if (window && !m_focus)
                    m_stale = true;
                m_focus = window != nullptr;
            });
            m_focus = QGuiApplication::focusWindow() != nullptr;
        }
    }

    SHORT state(int virtualKey)
    {
        if (m_stale) {
            m_stale = false;
            for (std::size_t i = 0; i < kLockKeys.size(); ++i)
                m_states[i] = askDisplay(kLockKeys[i]);
        }
        for (std::size_t i = 0; i < kLockKeys.size(); ++i)
            if (kLockKeys[i] == virtualKey)
                return m_states[i];
        return 0;
    }

    void forget() { m_stale = true; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
                m_stale = true;
        }
        return false;
    }

private:
    std::array<SHORT, 3> m_states{};
    bool m_stale = true;
    bool m_focus = false;
};

LockKeys* lockKeys()
{
    // Made with the application and gone with it.
    static QPointer<LockKeys> keys;
    if (!keys && QCoreApplication::instance()) {
        keys = new LockKeys;
        keys->setParent(QCoreApplication::instance());
    }
    return keys;
}

}  // namespace

void Win32SetKeyStateSource(std::function<SHORT(int)> s)
{
    source() = std::move(s);
    if (LockKeys* keys = lockKeys())
        keys->forget();
}

SHORT GetKeyState(int virtualKey)
{
    if (LockKeys* keys = lockKeys())
        return keys->state(virtualKey);
    return askDisplay(virtualKey);
}
