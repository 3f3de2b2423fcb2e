// Worker threads for the steps and caches too big for one core: started
// when a big piece of work first needs them and kept until the program
// ends, so that a step pays no thread start. The calling thread takes part
// in every run; small work never comes here.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    // Starts one worker; false when the system refuses a thread.
    using StartThread = std::function<bool(std::thread& thread, std::function<void()> body)>;

    // The program's pool. Its threads are never joined: they wait until
    // the process ends.
    static WorkerPool& Instance();

    explicit WorkerPool(StartThread start = {});
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Threads a run may use, the calling one included; 0 (the default) is
    // one per core this process may run on.
    void SetThreads(unsigned threads);
    unsigned Threads() const;

    // Calls task(i) once for every i in [0, count), spread over the calling
    // thread and the workers, and returns when every call has returned; the
    // first exception a call throws is thrown here. Where no worker can be
    // started, or the pool is busy with another run (a task starting a run
    // of its own, another thread's run), the calling thread does it all.
    void Run(std::size_t count, const std::function<void(std::size_t)>& task);

    // Workers started so far.
    unsigned Workers() const;

private:
    void Work(unsigned index);
    void TakeTasks();
    void EnsureWorkers(unsigned wanted);

    StartThread m_start;
    unsigned m_threads = 0;
    std::mutex m_run;  // held by the thread whose run it is
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<std::thread> m_workers;
    bool m_startFailed = false;
    bool m_stop = false;
    // The current run, under m_mutex.
    unsigned long m_generation = 0;
    unsigned m_joining = 0;  // workers asked to take part in it
    unsigned m_inside = 0;   // of them, those not yet finished
    const std::function<void(std::size_t)>* m_task = nullptr;
    std::size_t m_count = 0;
    std::size_t m_next = 0;
    std::exception_ptr m_error;
};
