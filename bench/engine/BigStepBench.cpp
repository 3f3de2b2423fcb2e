// The big steps: "Vergrößern" on a 50-megapixel rectangle of a
// 100-megapixel picture (the octagon around it touches the whole picture)
// and the long curve move (an 8,000-pixel chord bent 4,000 pixels), each
// as the view repeats it: restore, then the operation. The arguments are the
// number of threads (the calling one included) and the sampling (0 nearest,
// 1 smooth, "Glatt verzerren"). Beside them, a memcpy of
// the bytes the scale step touches, the physical limit.
#include "WorkImage.h"
#include "WorkerPool.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kSide = 10000;

const std::vector<std::uint8_t>& pictureRows()
{
    static std::vector<std::uint8_t> rows;
    if (rows.empty()) {
        rows.resize(3 * static_cast<std::size_t>(kSide) * kSide);
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
    }
    return rows;
}

WorkImage& picture()
{
    static const std::unique_ptr<WorkImage> image = std::make_unique<WorkImage>(kSide, kSide, pictureRows().data());
    return *image;
}

// The rectangle of 7071 × 7071 pixels in the middle.
constexpr int kLow = (kSide - 7071) / 2;
constexpr int kHigh = kLow + 7071;

template <typename Step>
void repeatedStep(benchmark::State& state, Step step)
{
    WorkerPool::Instance().SetThreads(static_cast<unsigned>(state.range(0)));
    WorkImage& image = picture();
    image.sampling = state.range(1) ? Sampling::smooth : Sampling::nearest;
    step(image);
    for (auto _ : state) {
        image.RestoreWorking();
        step(image);
        benchmark::DoNotOptimize(image.Bits());
        benchmark::ClobberMemory();
    }
    const WorkImage::PixelRect r = image.ChangedRect();
    state.counters["touchedMP"] = static_cast<double>(r.right - r.left + 1) *
                                  static_cast<double>(r.top - r.bottom + 1) / 1e6;
    image.RestoreWorking();
    image.sampling = Sampling::nearest;
    WorkerPool::Instance().SetThreads(0);
}

void BM_ScaleStep(benchmark::State& state)
{
    repeatedStep(state, [](WorkImage& image) { image.ScaleRegion(kLow, kLow, kHigh, kHigh, 1.1); });
}

void BM_CurveMove(benchmark::State& state)
{
    repeatedStep(state, [](WorkImage& image) { image.MoveCurve(1000, 3000, 9000, 3000, 5000, 3000, 5000, 7000); });
}

// The first scale step on a picture just opened: every source tile is copied
// into pages the process has not touched yet.
void BM_FirstScaleStep(benchmark::State& state)
{
    WorkerPool::Instance().SetThreads(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto image = std::make_unique<WorkImage>(kSide, kSide, pictureRows().data());
        image->sampling = state.range(1) ? Sampling::smooth : Sampling::nearest;
        state.ResumeTiming();
        image->ScaleRegion(kLow, kLow, kHigh, kHigh, 1.1);
        benchmark::DoNotOptimize(image->Bits());
        benchmark::ClobberMemory();
        state.PauseTiming();
        image.reset();
        state.ResumeTiming();
    }
    WorkerPool::Instance().SetThreads(0);
}

// What the scale step touches: the whole picture, read once and written once.
void BM_MemcpyTouched(benchmark::State& state)
{
    const std::size_t bytes = 3 * static_cast<std::size_t>(kSide) * kSide;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// Wall time over 1, 2 and 4 threads, nearest and smooth: the pool's threads
// are not the benchmark's, whose CPU time would miss them.
void overThreads(benchmark::internal::Benchmark* b)
{
    b->ArgsProduct({{1, 2, 4}, {0, 1}})
        ->ArgNames({"threads", "smooth"})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_ScaleStep)->Apply(overThreads);
BENCHMARK(BM_CurveMove)->Apply(overThreads);
BENCHMARK(BM_FirstScaleStep)->Apply(overThreads)->Iterations(3);
BENCHMARK(BM_MemcpyTouched)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
