// The history's costs against what the issue measures them by, in one
// process on the same pictures:
// - BM_DragStep: one mouse move of a 100-pixel drag (restore, MovePointA),
//   beside BM_Back and BM_Forward, one step back and forward after such drags;
// - BM_CopyPicture: a copy of every byte of the picture, beside
//   BM_BackAfterWholeScale, one step back after "Vergrößern" over it all;
// - BM_HistoryOfDrags: the bytes kept after 1,000 drags (counter history_MB);
// - BM_ApplySteps and BM_BatchReplay: 1,000 steps applied in the editor (the
//   history keeping its states) and replayed as morvane-batch does (keeping none).
#include "MorvaneDoc.h"
#include "StepHistory.h"
#include "StepReplay.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

class BenchDoc : public CMorvaneDoc {
public:
    explicit BenchDoc(int megapixels)
    {
        const int side = static_cast<int>(std::lround(std::sqrt(megapixels * 1e6)));
        std::vector<std::uint8_t> rows(3 * static_cast<std::size_t>(side) * side);
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
        m_pWorkImage = std::make_unique<WorkImage>(side, side, rows.data());
        m_size = CSize(side, side);
    }
};

GestureStep drag(int x, int y, int length)
{
    return {GestureStep::pointA, {x, y, x + length, y}, {}};
}

// 1,000 drags of that length at places spread over the picture.
std::vector<GestureStep> dragsOver(const BenchDoc& doc, int length)
{
    std::mt19937 random(7);
    const CSize size = doc.GetImageSize();
    std::uniform_int_distribution<int> x(0, size.cx - 1 - length), y(0, size.cy - 1);
    std::vector<GestureStep> steps;
    for (int i = 0; i < 1000; ++i)
        steps.push_back(drag(x(random), y(random), length));
    return steps;
}

void BM_DragStep(benchmark::State& state)
{
    BenchDoc doc(static_cast<int>(state.range(0)));
    WorkImage& image = *doc.GetWorkImage();
    const int x = image.width / 2, y = image.height / 2;
    image.MovePointA(x, y, x + 100, y);
    for (auto _ : state) {
        image.RestoreWorking();
        image.MovePointA(x, y, x + 100, y);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DragStep)->Arg(100)->Unit(benchmark::kMicrosecond);

// After four 100-pixel drags, one step back (forward untimed), or forward.
void backOrForward(benchmark::State& state, bool back)
{
    BenchDoc doc(static_cast<int>(state.range(0)));
    StepReplayer replayer(doc);
    const int x = doc.GetImageSize().cx / 2, y = doc.GetImageSize().cy / 2;
    for (int i = 0; i < 4; ++i)
        replayer.Run(drag(x - 300 + 150 * i, y, 100));
    for (auto _ : state) {
        if (!back)
            state.PauseTiming();
        StepHistory::GoTo(doc, 3);
        if (back)
            state.PauseTiming();
        else
            state.ResumeTiming();
        StepHistory::GoTo(doc, 4);
        if (back)
            state.ResumeTiming();
    }
}
void BM_Back(benchmark::State& state)
{
    backOrForward(state, true);
}
void BM_Forward(benchmark::State& state)
{
    backOrForward(state, false);
}
BENCHMARK(BM_Back)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Forward)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_CopyPicture(benchmark::State& state)
{
    BenchDoc doc(static_cast<int>(state.range(0)));
    const WorkImage& image = *doc.GetWorkImage();
    std::vector<std::uint8_t> copy(image.BufferSize());
    for (auto _ : state) {
        std::memcpy(copy.data(), image.Bits(), copy.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyPicture)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_BackAfterWholeScale(benchmark::State& state)
{
    BenchDoc doc(static_cast<int>(state.range(0)));
    StepReplayer replayer(doc);
    const CSize size = doc.GetImageSize();
    replayer.Run(drag(100, 100, 100));
    replayer.Run({GestureStep::scale, {0, 0, size.cx - 1, size.cy - 1}, "+"});
    for (auto _ : state) {
        StepHistory::GoTo(doc, 1);
        state.PauseTiming();
        StepHistory::GoTo(doc, 2);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackAfterWholeScale)->Arg(100)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_HistoryOfDrags(benchmark::State& state)
{
    for (auto _ : state) {
        BenchDoc doc(24);
        StepReplayer replayer(doc);
        for (const GestureStep& step : dragsOver(doc, static_cast<int>(state.range(0))))
            replayer.Run(step);
        // The last step's state is kept when the next one begins.
        doc.GetStepStates().KeepLast(*doc.GetWorkImage(), doc.GetStepRecord());
        state.counters["history_MB"] = static_cast<double>(doc.GetStepStates().Bytes()) / (1 << 20);
    }
}
BENCHMARK(BM_HistoryOfDrags)->Arg(30)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

void replay(benchmark::State& state, bool keeping)
{
    BenchDoc doc(24);
    const std::vector<GestureStep> steps = dragsOver(doc, 30);
    for (auto _ : state) {
        state.PauseTiming();
        BenchDoc fresh(24);
        if (!keeping)
            fresh.GetStepStates().StopKeeping();
        state.ResumeTiming();
        StepReplayer replayer(fresh);
        for (const GestureStep& step : steps)
            replayer.Run(step);
    }
}
void BM_ApplySteps(benchmark::State& state)
{
    replay(state, true);
}
void BM_BatchReplay(benchmark::State& state)
{
    replay(state, false);
}
BENCHMARK(BM_ApplySteps)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchReplay)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
