// Big steps, whose rows are spread over the worker pool, against the
// row-by-row reference warp at several thread counts; and the pool itself,
// also where the system refuses it threads.
#include "EngineFixture.h"
#include "WorkerPool.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using namespace enginetest;

namespace {

struct Threads {
    explicit Threads(unsigned n) { WorkerPool::Instance().SetThreads(n); }
    ~Threads() { WorkerPool::Instance().SetThreads(0); }
};

}  // namespace

TEST(BigSteps, MatchTheReferenceAtEveryThreadCount)
{
    // Big enough for triangles of well over the size a step spreads.
    constexpr int kW = 1500, kH = 1300;
    const std::vector<std::uint8_t> rows = CodedRows(kW, kH);
    ReferenceImage reference(kW, kH, rows.data());
    // The steps as the view makes them: a repeated step restores first.
    const std::vector<std::function<void(WorkImage&)>> steps = {
        [](WorkImage& i) { i.ScaleRegion(300, 250, 1200, 1050, 1.3); },
        [](WorkImage& i) { i.RestoreWorking(); },
        [](WorkImage& i) { i.ScaleRegion(300, 250, 1200, 1050, 1.4); },
        [](WorkImage& i) { i.ScaleRegion(1400, 40, 20, 1290, 0.6); },
        [](WorkImage& i) { i.MoveCurve(100, 200, 1400, 300, 700, 250, 650, 1250); },
        [](WorkImage& i) { i.RestoreWorking(); },
        [](WorkImage& i) { i.MoveCurve(100, 200, 1400, 300, 700, 250, 900, -400); },
        [](WorkImage& i) { i.MovePointA(750, 650, 1450, 60); },
        [](WorkImage& i) { i.MovePointB(200, 650, 1100, 700); },
        [](WorkImage& i) { i.ScaleRegion(-50, -50, 2000, 2000, 3.7); },
        [](WorkImage& i) { i.RestoreWorking(); },
    };
    std::vector<std::vector<std::uint8_t>> expected;
    for (const auto& step : steps) {
        step(reference);
        expected.push_back(Snapshot(reference.Bits(), reference));
    }
    for (unsigned threads : {1u, 2u, 3u, 7u}) {
        const Threads use(threads);
        WorkImage image(kW, kH, rows.data());
        for (std::size_t s = 0; s < steps.size(); ++s) {
            steps[s](image);
            ASSERT_EQ(Snapshot(image.Bits(), image), expected[s]) << threads << " threads, step " << s;
        }
        ASSERT_EQ(image.SourceCopy(), reference.SourceCopy()) << threads << " threads";
    }
}

TEST(WorkerPool, RunsEveryTaskOnceOverItsThreads)
{
    WorkerPool pool;
    pool.SetThreads(4);
    std::vector<std::atomic<int>> calls(1000);
    std::mutex mutex;
    std::set<std::thread::id> seen;
    pool.Run(calls.size(), [&](std::size_t i) {
        ++calls[i];
        const std::lock_guard lock(mutex);
        seen.insert(std::this_thread::get_id());
    });
    for (const std::atomic<int>& c : calls)
        ASSERT_EQ(c.load(), 1);
    EXPECT_LE(seen.size(), 4u);
    EXPECT_EQ(pool.Workers(), 3u);
    // A run inside a run, which the pool is busy with, runs on its caller.
    std::atomic<int> inner = 0;
    pool.Run(8, [&](std::size_t) { pool.Run(5, [&](std::size_t) { ++inner; }); });
    EXPECT_EQ(inner.load(), 40);
}

TEST(WorkerPool, PassesTheFirstExceptionToItsCaller)
{
    WorkerPool pool;
    pool.SetThreads(3);
    std::atomic<int> ran = 0;
    EXPECT_THROW(pool.Run(50,
                          [&](std::size_t i) {
                              ++ran;
                              if (i == 7)
                                  throw std::runtime_error("task 7");
                          }),
                 std::runtime_error);
    // The pool stays usable.
    ran = 0;
    pool.Run(50, [&](std::size_t) { ++ran; });
    EXPECT_EQ(ran.load(), 50);
}

TEST(WorkerPool, WithoutThreadsTheCallerDoesEverything)
{
    // The system gives one thread, then refuses any more.
    int started = 0;
    WorkerPool pool([&](std::thread& thread, std::function<void()> body) {
        if (started == 1)
            return false;
        ++started;
        thread = std::thread(std::move(body));
        return true;
    });
    pool.SetThreads(7);
    std::vector<std::atomic<int>> calls(500);
    pool.Run(calls.size(), [&](std::size_t i) { ++calls[i]; });
    for (const std::atomic<int>& c : calls)
        ASSERT_EQ(c.load(), 1);
    EXPECT_EQ(pool.Workers(), 1u);

    WorkerPool none([](std::thread&, std::function<void()>) { return false; });
    none.SetThreads(4);
    const std::thread::id caller = std::this_thread::get_id();
    int count = 0;
    none.Run(100, [&](std::size_t) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++count;
    });
    EXPECT_EQ(count, 100);
    EXPECT_EQ(none.Workers(), 0u);
}
