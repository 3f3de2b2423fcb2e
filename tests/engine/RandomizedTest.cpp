// Long random sequences of operations, restores and undos on pictures of
// every shape, against the reference warp with whole-buffer copies. Run it
// under AddressSanitizer and UndefinedBehaviorSanitizer too (MORVANE_SANITIZE).
#include "EngineFixture.h"
#include "WorkerPool.h"

#include <climits>
#include <cstdlib>
#include <random>

using namespace enginetest;

namespace {

class Random {
public:
    explicit Random(unsigned seed) : m_rng(seed) {}

    int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool Chance(int percent) { return Between(1, 100) <= percent; }

    // A coordinate along an axis of n pixels: mostly inside, often on the
    // border, sometimes outside, rarely at the ends of the int range.
    int Coordinate(int n)
    {
        switch (Between(0, 19)) {
        case 0: return 0;
        case 1: return n - 1;
        case 2: return -1;
        case 3: return n;
        case 4: return Between(-2 * n - 5, -1);
        case 5: return Between(n, 3 * n + 5);
        case 6: return Chance(50) ? INT_MIN : INT_MAX;
        default: return Between(0, n - 1);
        }
    }

    double Factor()
    {
        switch (Between(0, 9)) {
        case 0: return 1.0;
        case 1: return -Between(1, 30) * 0.1;
        case 2: return Between(0, 3) * 1e-3;
        case 3: return Chance(50) ? 1e12 : -1e300;
        default: return Between(1, 40) * 0.1;
        }
    }

private:
    std::mt19937 m_rng;
};

// Outside the changed rectangle the two buffers of `image` are equal.
void expectEqualOutsideChanged(const WorkImage& image)
{
    const WorkImage::PixelRect r = image.ChangedRect();
    const std::vector<std::uint8_t> source = image.SourceCopy();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (!r.Empty() && x >= r.left && x <= r.right && y >= r.bottom && y <= r.top)
                continue;
            ASSERT_EQ(std::memcmp(PixelOf(image.Bits(), image, x, y), PixelOf(source.data(), image, x, y), 3), 0)
                << "at " << Position{x, y};
        }
}

// The extra plane's byte j of pixel (x, y): a shift by one pixel either way
// changes every byte.
std::uint8_t extraCode(int x, int y, int j)
{
    return static_cast<std::uint8_t>(x * (j + 1) + y * (2 * j + 3) + 17 * j);
}

ByteBuffer codedExtra(int w, int h, int bytes)
{
    ByteBuffer rows(static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bytes) * w * h)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int j = 0; j < bytes; ++j)
                rows[(static_cast<std::size_t>(y) * w + x) * bytes + j] = extraCode(x, y, j);
    return rows;
}

// In the working and the source buffers alike, every pixel of the extra
// plane comes from where its colour came from: it follows the same mesh.
void expectExtraFollowsColour(const WorkImage& image)
{
    const WorkImage& extra = *image.Extra();
    const int bytes = extra.PixelBytes();
    const std::vector<std::uint8_t> source = image.SourceCopy();
    const std::vector<std::uint8_t> extraSource = extra.SourceCopy();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Position from = Origin(image, x, y);
            const Position sourceFrom = DecodePixel(PixelOf(source.data(), image, x, y));
            for (int j = 0; j < bytes; ++j) {
                const std::int64_t at = y * extra.stride + static_cast<std::int64_t>(bytes) * x + j;
                ASSERT_EQ(extra.Bits()[at], extraCode(from.x, from.y, j)) << "at " << Position{x, y} << " byte " << j;
                ASSERT_EQ(extraSource[static_cast<std::size_t>(at)], extraCode(sourceFrom.x, sourceFrom.y, j))
                    << "source at " << Position{x, y} << " byte " << j;
            }
        }
}

// Runs the sequence of a seed on every shape of picture; MORVANE_ENGINE_SEED
// runs another sequence (the default one is fixed).
void runSequences(unsigned defaultSeed)
{
    const char* seed = std::getenv("MORVANE_ENGINE_SEED");
    Random random(seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : defaultSeed);
    std::vector<std::pair<int, int>> sizes = {{1, 1}, {1, 2}, {2, 1},     {1, 37},   {37, 1},   {2, 2},
                                              {3, 5}, {4, 4}, {200, 150}, {130, 65}, {64, 129}, {257, 70}};
    for (int i = 0; i < 40; ++i)
        sizes.push_back({random.Between(1, 70), random.Between(1, 70)});

    int operations = 0;
    int shape = 0;
    for (auto [w, h] : sizes) {
        const std::vector<std::uint8_t> rows = CodedRows(w, h);
        WorkImage image(w, h, rows.data());
        // Every size of extra pixel the readers make, one shape after another.
        const int extraBytes = 1 + shape++ % 5;
        image.SetExtra(extraBytes, codedExtra(w, h, extraBytes));
        ReferenceImage reference(w, h, rows.data());
        auto both = [&](auto&& step) {
            step(static_cast<WorkImage&>(image));
            step(static_cast<WorkImage&>(reference));
        };
        bool dragging = false;
        for (int step = 0; step < 120; ++step) {
            const int kind = random.Between(0, 9);
            const int x1 = random.Coordinate(w), y1 = random.Coordinate(h);
            const int x2 = random.Coordinate(w), y2 = random.Coordinate(h);
            // A drag step repeats from the drag's start picture.
            if (dragging && random.Chance(60))
                both([](WorkImage& i) { i.RestoreWorking(); });
            dragging = random.Chance(50);
            switch (kind) {
            case 0:
            case 1: both([&](WorkImage& i) { i.MovePointA(x1, y1, x2, y2); }); break;
            case 2:
            case 3: both([&](WorkImage& i) { i.MovePointB(x1, y1, x2, y2); }); break;
            case 4:
            case 5: {
                const int qx = random.Coordinate(w), qy = random.Coordinate(h);
                const int tx = random.Chance(10) ? qx : random.Coordinate(w);
                const int ty = random.Chance(10) ? qy : random.Coordinate(h);
                const int bx = random.Chance(5) ? x1 : x2;
                both([&](WorkImage& i) { i.MoveCurve(x1, y1, bx, y2, qx, qy, tx, ty); });
                break;
            }
            case 6:
            case 7: {
                const double factor = random.Factor();
                both([&](WorkImage& i) { i.ScaleRegion(x1, y1, x2, y2, factor); });
                break;
            }
            case 8:  // undo
                both([](WorkImage& i) { i.RestoreWorking(); });
                break;
            default: both([](WorkImage& i) { i.SaveSource(); }); break;
            }
            ++operations;
            ASSERT_EQ(image.vertices, nullptr);
            ASSERT_EQ(Snapshot(image.Bits(), image), Snapshot(reference.Bits(), reference))
                << w << "x" << h << " step " << step << " kind " << kind;
            ASSERT_EQ(Snapshot(image.SourceCopy().data(), image), Snapshot(reference.SourceCopy().data(), reference))
                << w << "x" << h << " step " << step << " kind " << kind;
            ASSERT_NO_FATAL_FAILURE(expectEqualOutsideChanged(image));
            ASSERT_NO_FATAL_FAILURE(expectExtraFollowsColour(image));
        }
    }
    EXPECT_GE(operations, 5000);
}

// Restores the engine's own choice of threads and of big steps.
struct BigStepSettings {
    BigStepSettings(unsigned threads, std::int64_t bigPixels)
    {
        WorkerPool::Instance().SetThreads(threads);
        WorkImage::SetBigStepPixelsForTesting(bigPixels);
    }
    ~BigStepSettings()
    {
        WorkerPool::Instance().SetThreads(0);
        WorkImage::SetBigStepPixelsForTesting(0);
    }
};

}  // namespace

TEST(Randomized, OperationsRestoresAndUndosMatchTheReference)
{
    runSequences(20240603u);
}

// Every triangle and copy takes the path of big steps, its rows spread over
// the pool: the bytes are those of the row-by-row warp at any thread count.
TEST(Randomized, BigStepPathMatchesTheReferenceAtEveryThreadCount)
{
    for (unsigned threads : {1u, 2u, 3u, 7u}) {
        SCOPED_TRACE(threads);
        const BigStepSettings settings(threads, 1);
        ASSERT_NO_FATAL_FAILURE(runSequences(20240603u + threads));
    }
}
