// One drag step as the view runs it on every mouse move: restore
// the drag's start picture, then MovePointA over a 100-pixel drag. With the
// changed rectangle the step costs what the drag touches; the literal step
// copies both whole buffers, the plain way. Both run in the same
// process on the same pictures of 1, 10 and 100 megapixels.
// BM_DragStepSpread moves the drag to another place of the picture at every
// step, over a grid that covers it all; BM_FirstStep is the first step on a
// picture just opened, when no source tile has been copied yet. The drag
// step's second argument is the sampling, "Glatt verzerren" for 1.
#include "WorkImage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

int sideOf(int megapixels)
{
    return static_cast<int>(std::lround(std::sqrt(megapixels * 1e6)));
}

const std::vector<std::uint8_t>& rowsOf(int megapixels)
{
    static std::map<int, std::vector<std::uint8_t>> rows;
    std::vector<std::uint8_t>& picture = rows[megapixels];
    if (picture.empty()) {
        const int side = sideOf(megapixels);
        picture.resize(3 * static_cast<std::size_t>(side) * side);
        for (std::size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
    }
    return picture;
}

// One picture per size, built once and shared by the benchmarks.
WorkImage& pictureOf(int megapixels)
{
    static std::map<int, std::unique_ptr<WorkImage>> pictures;
    std::unique_ptr<WorkImage>& picture = pictures[megapixels];
    if (!picture)
        picture = std::make_unique<WorkImage>(sideOf(megapixels), sideOf(megapixels), rowsOf(megapixels).data());
    return *picture;
}

void dragStep(benchmark::State& state, bool wholeBufferCopies)
{
    WorkImage& image = pictureOf(static_cast<int>(state.range(0)));
    image.wholeBufferCopies = wholeBufferCopies;
    image.sampling = state.range(1) ? Sampling::smooth : Sampling::nearest;
    const int x = image.width / 2, y = image.height / 2;
    // The drag has applied once: the first restore has a step to undo.
    image.MovePointA(x, y, x + 100, y);
    for (auto _ : state) {
        image.RestoreWorking();
        image.MovePointA(x, y, x + 100, y);
        benchmark::DoNotOptimize(image.Bits());
        benchmark::ClobberMemory();
    }
    image.RestoreWorking();
    image.wholeBufferCopies = false;
    image.sampling = Sampling::nearest;
    state.counters["MP"] = static_cast<double>(image.width) * image.height / 1e6;
}

void BM_DragStep(benchmark::State& state)
{
    dragStep(state, false);
}

void BM_DragStepLiteralCopies(benchmark::State& state)
{
    dragStep(state, true);
}

// The drag's place moves over a 13 × 13 grid across the whole picture, one
// place per step, each step undoing the one before.
void BM_DragStepSpread(benchmark::State& state)
{
    WorkImage& image = pictureOf(static_cast<int>(state.range(0)));
    constexpr int kGrid = 13;
    int place = 0;
    image.MovePointA(10, 10, 20, 10);
    for (auto _ : state) {
        const int x = 60 + (image.width - 220) * (place % kGrid) / (kGrid - 1);
        const int y = 60 + (image.height - 120) * (place / kGrid) / (kGrid - 1);
        place = (place + 1) % (kGrid * kGrid);
        image.RestoreWorking();
        image.MovePointA(x, y, x + 100, y);
        benchmark::DoNotOptimize(image.Bits());
        benchmark::ClobberMemory();
    }
    image.RestoreWorking();
    state.counters["MP"] = static_cast<double>(image.width) * image.height / 1e6;
}

// The first step after opening: a fresh work image each time, timed from
// the step's start.
void BM_FirstStep(benchmark::State& state)
{
    const int megapixels = static_cast<int>(state.range(0));
    const int side = sideOf(megapixels);
    const std::vector<std::uint8_t>& rows = rowsOf(megapixels);
    for (auto _ : state) {
        state.PauseTiming();
        auto image = std::make_unique<WorkImage>(side, side, rows.data());
        state.ResumeTiming();
        image->MovePointA(side / 2, side / 2, side / 2 + 100, side / 2);
        benchmark::DoNotOptimize(image->Bits());
        benchmark::ClobberMemory();
        state.PauseTiming();
        image.reset();
        state.ResumeTiming();
    }
    state.counters["MP"] = static_cast<double>(side) * side / 1e6;
}

}  // namespace

// The picture's megapixels and the sampling (0 nearest, 1 smooth).
BENCHMARK(BM_DragStep)
    ->ArgsProduct({{1, 10, 100}, {0, 1}})
    ->ArgNames({"MP", "smooth"})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DragStepLiteralCopies)
    ->ArgsProduct({{1, 10, 100}, {0}})
    ->ArgNames({"MP", "smooth"})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.2);

BENCHMARK(BM_DragStepSpread)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstStep)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Iterations(20);

BENCHMARK_MAIN();
