// One drag step as the view runs it on every mouse move: restore
// the drag's start picture, then MovePointA over a 100-pixel drag. With the
// changed rectangle the step costs what the drag touches; the literal step
// copies both whole buffers, the plain way. Both run in the same
// process on the same pictures of 1, 10 and 100 megapixels.
#include "WorkImage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

// One picture per size, built once and shared by both benchmarks.
WorkImage& PictureOf(int megapixels)
{
    static std::map<int, std::unique_ptr<WorkImage>> pictures;
    std::unique_ptr<WorkImage>& picture = pictures[megapixels];
    if (!picture) {
        const int side = static_cast<int>(std::lround(std::sqrt(megapixels * 1e6)));
        std::vector<std::uint8_t> rows(3 * static_cast<std::size_t>(side) * side);
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
        picture = std::make_unique<WorkImage>(side, side, rows.data());
    }
    return *picture;
}

void DragStep(benchmark::State& state, bool wholeBufferCopies)
{
    WorkImage& image = PictureOf(static_cast<int>(state.range(0)));
    image.wholeBufferCopies = wholeBufferCopies;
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
    state.counters["MP"] = static_cast<double>(image.width) * image.height / 1e6;
}

void BM_DragStep(benchmark::State& state)
{
    DragStep(state, false);
}

void BM_DragStepLiteralCopies(benchmark::State& state)
{
    DragStep(state, true);
}

}  // namespace

BENCHMARK(BM_DragStep)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DragStepLiteralCopies)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->Repetitions(7)
    ->ReportAggregatesOnly(true)->MinTime(0.2);

BENCHMARK_MAIN();
