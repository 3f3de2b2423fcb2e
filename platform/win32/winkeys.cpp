#include "winkeys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include <array>
#include <cstdlib>
#include <system_error>
#include <thread>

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
SHORT askDisplay([[maybe_unused]] int virtualKey)
{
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

SHORT ask(int virtualKey)
{
    return source() ? source()(virtualKey) : askDisplay(virtualKey);
}

std::array<SHORT, 3> askAll()
{
    std::array<SHORT, 3> states{};
    for (std::size_t i = 0; i < kLockKeys.size(); ++i)
        states[i] = ask(kLockKeys[i]);
    return states;
}

// The lock keys' modes, asked of the display only when they may have
// changed: when a window of the program gains the focus (the keys may have
// been pressed elsewhere) and after a lock key's own press or release.
// Asked on every idle pass, three round trips to the X server would follow
// every mouse move. The first answer needs a connection of its own, which
// takes a while to open: it is asked on a thread while the first window is
// made and shown, the modes read as off until it comes, and the window's
// next idle pass (the answer wakes the event loop) shows them.
class LockKeys : public QObject {
public:
    LockKeys()
    {
        m_stale = false;
        m_firstAsked = true;
        const auto ask = [this] {
            m_firstStates = askAll();
            QMetaObject::invokeMethod(
                this, [this] { TakeFirstAnswer(); }, Qt::QueuedConnection);
        };
        // Without a thread (a process limit) the first question waits for
        // its answer here.
        try {
            m_first = std::thread(ask);
        } catch (const std::system_error&) {
            ask();
        }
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

    ~LockKeys() override { EndFirstQuestion(); }

    SHORT state(int virtualKey)
    {
        if (m_stale) {
            // What the first question would say is out of date already.
            EndFirstQuestion();
            m_stale = false;
            m_states = askAll();
        }
        for (std::size_t i = 0; i < kLockKeys.size(); ++i)
            if (kLockKeys[i] == virtualKey)
                return m_states[i];
        return 0;
    }

    // Waits for the first question: the source may change after this.
    void forget()
    {
        EndFirstQuestion();
        m_stale = true;
    }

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
    void TakeFirstAnswer()
    {
        if (!m_firstAsked)
            return;  // asked again since, on the main thread
        EndFirstQuestion();
        m_states = m_firstStates;
    }

    void EndFirstQuestion()
    {
        if (m_first.joinable())
            m_first.join();
        m_firstAsked = false;
    }

    std::array<SHORT, 3> m_states{};
    bool m_stale = true;
    bool m_focus = false;
    std::thread m_first;
    bool m_firstAsked = false;             // its answer is still to be taken
    std::array<SHORT, 3> m_firstStates{};  // the thread's, until it is joined
};

QPointer<LockKeys>& madeLockKeys()
{
    static QPointer<LockKeys> keys;
    return keys;
}

LockKeys* lockKeys()
{
    // Made with the application and gone with it.
    QPointer<LockKeys>& keys = madeLockKeys();
    if (!keys && QCoreApplication::instance()) {
        keys = new LockKeys;
        keys->setParent(QCoreApplication::instance());
    }
    return keys;
}

}  // namespace

void Win32SetKeyStateSource(std::function<SHORT(int)> s)
{
    if (LockKeys* keys = madeLockKeys())
        keys->forget();
    source() = std::move(s);
}

void Win32RestartKeyStates()
{
    delete madeLockKeys().data();
}

SHORT GetKeyState(int virtualKey)
{
    if (LockKeys* keys = lockKeys())
        return keys->state(virtualKey);
    return ask(virtualKey);
}
