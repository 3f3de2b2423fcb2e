#include "WorkerPool.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace {

unsigned CoresOfThisProcess()
{
    // taskset and cgroup cpusets narrow what the process may use; the
    // machine's count would put several threads on one core.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return static_cast<unsigned>(n);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

bool StartStdThread(std::thread& thread, std::function<void()> body)
{
    try {
        thread = std::thread(std::move(body));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

WorkerPool& WorkerPool::Instance()
{
    // Never destroyed: a worker may still wait on it while the program's
    // static objects go away.
    static WorkerPool* const pool = new WorkerPool();
    return *pool;
}

WorkerPool::WorkerPool(StartThread start) : m_start(start ? std::move(start) : StartThread(StartStdThread)) {}

WorkerPool::~WorkerPool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers)
        if (t.joinable())
            t.join();
}

void WorkerPool::SetThreads(unsigned threads)
{
    const std::lock_guard lock(m_mutex);
    m_threads = threads;
}

unsigned WorkerPool::Threads() const
{
    const std::lock_guard lock(m_mutex);
    return m_threads ? m_threads : CoresOfThisProcess();
}

unsigned WorkerPool::Workers() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<unsigned>(m_workers.size());
}

void WorkerPool::EnsureWorkers(unsigned wanted)
{
    // Under m_run only, so no other thread changes the list meanwhile.
    while (m_workers.size() < wanted && !m_startFailed) {
        const unsigned index = static_cast<unsigned>(m_workers.size());
        std::thread thread;
        if (!m_start(thread, [this, index] { Work(index); })) {
            // Fewer threads from now on, never none: the calling thread
            // remains.
            m_startFailed = true;
            break;
        }
        const std::lock_guard lock(m_mutex);
        m_workers.push_back(std::move(thread));
    }
}

void WorkerPool::TakeTasks()
{
    std::unique_lock lock(m_mutex);
    while (m_next < m_count) {
        const std::size_t i = m_next++;
        const std::function<void(std::size_t)>& task = *m_task;
        lock.unlock();
        try {
            task(i);
        } catch (...) {
            lock.lock();
            if (!m_error)
                m_error = std::current_exception();
            m_next = m_count;
            continue;
        }
        lock.lock();
    }
}

void WorkerPool::Work(unsigned index)
{
    unsigned long seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || (m_generation != seen && index < m_joining); });
        if (m_stop)
            return;
        seen = m_generation;
        lock.unlock();
        TakeTasks();
        lock.lock();
        if (--m_inside == 0)
            m_idle.notify_one();
    }
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& task)
{
    if (count == 0)
        return;
    std::unique_lock run(m_run, std::try_to_lock);
    const unsigned threads = Threads();
    if (!run.owns_lock() || threads <= 1 || count == 1) {
        for (std::size_t i = 0; i < count; ++i)
            task(i);
        return;
    }
    const unsigned helpers = static_cast<unsigned>(std::min<std::size_t>(threads - 1, count - 1));
    EnsureWorkers(helpers);
    {
        const std::lock_guard lock(m_mutex);
        m_task = &task;
        m_count = count;
        m_next = 0;
        m_error = nullptr;
        m_joining = std::min<unsigned>(helpers, static_cast<unsigned>(m_workers.size()));
        m_inside = m_joining;
        ++m_generation;
    }
    m_wake.notify_all();
    TakeTasks();
    std::unique_lock lock(m_mutex);
    // Every worker asked must have left the run before its task goes away.
    m_idle.wait(lock, [&] { return m_inside == 0; });
    m_task = nullptr;
    m_joining = 0;
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
}
