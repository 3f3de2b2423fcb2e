// Holds a picture's background read at one of its reports of rows, so that a
// test can look at what the program shows meanwhile.
#pragma once

#include "PictureLoad.h"

#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>

// Holds the reading thread at the first report of at least `rows` final
// rows and of at least `pass` passes shown whole (a progressive or
// interlaced file's), until released. Hook() is what the reads are given
// (through the app or the read's constructor); it stays harmless after the
// gate has gone.
class RowGate {
public:
    explicit RowGate(int rows, int pass = 0) : m_state(std::make_shared<State>())
    {
        m_state->rows = rows;
        m_state->pass = pass;
    }
    ~RowGate() { Release(); }
    RowGate(const RowGate&) = delete;
    RowGate& operator=(const RowGate&) = delete;

    PictureLoad::RowsReadHook Hook() const
    {
        return [state = m_state](const PictureLoad::Rows& read) { state->Arrive(read); };
    }

    // Waits (events running) until the reader stands at the gate.
    bool WaitUntilHeld()
    {
        return QTest::qWaitFor(
            [this] {
                const std::lock_guard<std::mutex> lock(m_state->mutex);
                return m_state->held;
            },
            20000);
    }
    void Release()
    {
        {
            const std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->open = true;
        }
        m_state->changed.notify_all();
    }

private:
    struct State {
        void Arrive(const PictureLoad::Rows& read)
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (open || read.rowsRead < rows || read.pass.number < pass)
                return;
            held = true;
            changed.wait(lock, [this] { return open; });
        }

        int rows = 0;
        int pass = 0;
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool open = false;
    };

    std::shared_ptr<State> m_state;
};
