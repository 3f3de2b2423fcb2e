// The zoom cache built whole on a 100-megapixel picture: at 1/12 ("Ganzes
// Bild" of a 1600 × 1000 view) and at 1/2, the largest zoom below 100 %,
// over the given number of threads; beside it the physical limit, the
// picture's bytes read once over 4 threads.
#include "WorkImage.h"
#include "ZoomCache.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kSide = 10000;

const WorkImage& picture()
{
    static const std::unique_ptr<WorkImage> image = [] {
        std::vector<std::uint8_t> rows(3 * static_cast<std::size_t>(kSide) * kSide);
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
        return std::make_unique<WorkImage>(kSide, kSide, rows.data());
    }();
    return *image;
}

void rebuild(benchmark::State& state, ZoomFactor z)
{
    const WorkImage& image = picture();
    ZoomCache cache;
    for (auto _ : state) {
        cache.Rebuild(image, z, static_cast<unsigned>(state.range(0)));
        benchmark::DoNotOptimize(cache.Bits());
        benchmark::ClobberMemory();
    }
}

void BM_CacheWholePicture(benchmark::State& state)
{
    rebuild(state, ZoomFactor{1, 12});
}

void BM_CacheAtHalf(benchmark::State& state)
{
    rebuild(state, ZoomFactor{1, 2});
}

// Every byte of the picture read once, on 4 threads of the benchmark's own.
void BM_ReadOn4Threads(benchmark::State& state)
{
    const WorkImage& image = picture();
    const std::uint64_t bytes = image.BufferSize();
    std::uint64_t sums[4] = {};
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                const std::uint64_t begin = bytes / 4 * t / 8 * 8,
                                    end = t == 3 ? bytes / 8 * 8 : bytes / 4 * (t + 1) / 8 * 8;
                std::uint64_t sum = 0;
                for (std::uint64_t i = begin; i < end; i += 8) {
                    std::uint64_t word;
                    std::memcpy(&word, image.Bits() + i, 8);
                    sum += word;
                }
                sums[t] = sum;
            });
        for (std::thread& t : threads)
            t.join();
        benchmark::DoNotOptimize(sums);
    }
}

// Wall time: the pool's threads are not the benchmark's.
void wallTime(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_CacheWholePicture)->Arg(1)->Arg(4)->Apply(wallTime);
BENCHMARK(BM_CacheAtHalf)->Arg(1)->Arg(4)->Apply(wallTime);
BENCHMARK(BM_ReadOn4Threads)->Apply(wallTime);

BENCHMARK_MAIN();
