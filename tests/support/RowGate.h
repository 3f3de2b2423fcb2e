// Holds a picture's background read at one of its reports of rows, so that a
// test can look at what the program shows meanwhile.
#pragma once

#include "PictureLoad.h"

#include <QTest>

#include <condition_variable>
#include <mutex>

// Holds the reading thread at the first report of at least `rows` rows,
// until released.
class RowGate {
public:
    explicit RowGate(int rows) : m_rows(rows)
    {
        PictureLoad::SetRowsReadHook([this](const PictureLoad::Rows& read) { Arrive(read); });
    }
    ~RowGate()
    {
        Release();
        PictureLoad::SetRowsReadHook(nullptr);
    }
    RowGate(const RowGate&) = delete;
    RowGate& operator=(const RowGate&) = delete;

    // Waits (events running) until the reader stands at the gate.
    bool WaitUntilHeld()
    {
        return QTest::qWaitFor(
            [this] {
                const std::lock_guard<std::mutex> lock(m_mutex);
                return m_held;
            },
            20000);
    }
    void Release()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    void Arrive(const PictureLoad::Rows& read)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_open || read.rowsRead < m_rows)
            return;
        m_held = true;
        m_changed.wait(lock, [this] { return m_open; });
    }

    int m_rows;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_open = false;
};
