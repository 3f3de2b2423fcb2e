// Puts back a global setting a test changed when the test's scope ends,
// however it ends: a failed ASSERT returns early, past any hand-written reset.
#pragma once

#include <utility>

template <class Restore>
class RestoreAtExit {
public:
    explicit RestoreAtExit(Restore restore) : m_restore(std::move(restore)) {}
    ~RestoreAtExit() { m_restore(); }
    RestoreAtExit(const RestoreAtExit&) = delete;
    RestoreAtExit& operator=(const RestoreAtExit&) = delete;

private:
    Restore m_restore;
};
