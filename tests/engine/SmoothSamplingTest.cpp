// Smooth sampling: the box's weights, the qualities a user sees (uniform
// stays uniform, a ramp stays a ramp, fine detail averages instead of
// aliasing, a step that moves nothing changes nothing), and the same bytes
// as the plain reference warp on every path and at every thread count.
#include "EngineFixture.h"
#include "SmoothSampler.h"
#include "WorkerPool.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>

using namespace enginetest;

namespace {

struct Threads {
    explicit Threads(unsigned n) { WorkerPool::Instance().SetThreads(n); }
    ~Threads() { WorkerPool::Instance().SetThreads(0); }
};

struct BigSteps {
    explicit BigSteps(std::int64_t pixels) { WorkImage::SetBigStepPixelsForTesting(pixels); }
    ~BigSteps() { WorkImage::SetBigStepPixelsForTesting(0); }
};

// Packed bottom-up rows of the given pixel function.
std::vector<std::uint8_t> RowsOf(int width, int height, const std::function<void(int, int, std::uint8_t*)>& pixel)
{
    std::vector<std::uint8_t> rows(3 * static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixel(x, y, &rows[3 * (static_cast<std::size_t>(y) * width + x)]);
    return rows;
}

std::vector<std::uint8_t> NoiseRows(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    return RowsOf(width, height, [&](int, int, std::uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>(random());
    });
}

// The steps of the operations as the view makes them, on a picture of
// about w × h.
std::vector<std::function<void(WorkImage&)>> StepsFor(int w, int h)
{
    return {
        [=](WorkImage& i) { i.ScaleRegion(w / 5, h / 5, 4 * w / 5, 4 * h / 5, 1.3); },
        [](WorkImage& i) { i.RestoreWorking(); },
        [=](WorkImage& i) { i.ScaleRegion(w / 5, h / 5, 4 * w / 5, 4 * h / 5, 1.4); },
        [=](WorkImage& i) { i.ScaleRegion(w - 10, 4, 3, h - 5, 0.6); },
        [=](WorkImage& i) { i.MoveCurve(w / 15, h / 6, 14 * w / 15, h / 4, w / 2, h / 5, w / 2 - 30, h - 20); },
        [](WorkImage& i) { i.RestoreWorking(); },
        [=](WorkImage& i) { i.MovePointA(w / 2, h / 2, w - 30, 40); },
        [=](WorkImage& i) { i.MovePointB(w / 7, h / 2, 3 * w / 4, h / 2 + 40); },
        [=](WorkImage& i) { i.ScaleRegion(-50, -50, w + 100, h + 100, 3.7); },
        [=](WorkImage& i) { i.ScaleRegion(w / 3, h / 3, w / 3 + 20, h / 3 + 24, 0.1); },
    };
}

}  // namespace

TEST(SmoothSampler, WeightsAreSharesOfTheBoxAndAPixelPositionReadsThatPixelAlone)
{
    struct Case {
        double c;
        std::int64_t width;
        std::int64_t first;
        std::vector<std::uint32_t> weights;
    };
    // clang-format off
    const Case cases[] = {
        {5.0,    256, 5, {256}},           // on a pixel: that pixel only
        {5.25,   256, 5, {192, 64}},       // bilinear
        {4.75,   256, 4, {64, 192}},
        {5.0 - 8.9e-16, 256, 5, {256}},    // a hair off a pixel is on it
        {5.0,    512, 4, {64, 128, 64}},   // two pixels wide, centred
        {5.5,    512, 5, {128, 128}},
        {0.0,    768, -1, {85, 86, 85}},    // three wide: the remainder in the middle
        {0.25,   768, -1, {64, 85, 86, 21}},
    };
    // clang-format on
    for (const Case& k : cases) {
        SmoothAxis axis;
        SmoothAxisAt(k.c, k.width, SmoothShareScale(k.width), 100, axis);
        EXPECT_EQ(axis.first, k.first) << k.c;
        EXPECT_EQ(std::vector<std::uint32_t>(axis.weight, axis.weight + axis.count), k.weights) << k.c;
    }
    // Every box's shares sum to 256, up to the widest.
    for (std::int64_t width = kSmoothOne; width <= kSmoothMaxWidth * kSmoothOne; width += 37)
        for (double c : {0.0, 3.3, 7.77, 50.5, 99.9}) {
            SmoothAxis axis;
            SmoothAxisAt(c, width, SmoothShareScale(width), 100, axis);
            std::uint32_t sum = 0;
            for (int i = 0; i < axis.count; ++i)
                sum += axis.weight[i];
            ASSERT_EQ(sum, 256u) << width << " at " << c;
        }
    // Far outside and NaN: the box lies beyond the edge, and every pixel
    // it reads is clamped there.
    for (double c : {-1e300, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
        SmoothAxis axis;
        SmoothAxisAt(c, 8 * kSmoothOne, SmoothShareScale(8 * kSmoothOne), 100, axis);
        EXPECT_TRUE(axis.first + axis.count <= 0 || axis.first > 100) << c;
    }
}

TEST(SmoothSampler, TheBoxIsOnePixelWhereTheWarpEnlargesAndTheAreaWhereItShrinks)
{
    EXPECT_TRUE(SmoothBoxOf(0.5, 0.0, 0.0, 0.5).Bilinear());
    EXPECT_TRUE(SmoothBoxOf(0.70710678, 0.70710678, -0.70710678, 0.70710678).Bilinear());  // a turn, no scale
    const SmoothBox half = SmoothBoxOf(2.0, 0.0, 0.0, 2.0);
    EXPECT_EQ(half.widthX, 2 * kSmoothOne);
    EXPECT_EQ(half.widthY, 2 * kSmoothOne);
    const SmoothBox across = SmoothBoxOf(3.0, 0.0, 0.0, 0.25);  // squeezed one way only
    EXPECT_EQ(across.widthX, 3 * kSmoothOne);
    EXPECT_EQ(across.widthY, kSmoothOne);
    EXPECT_EQ(SmoothBoxOf(1e9, 0.0, 0.0, 1.0).widthX, kSmoothMaxWidth * kSmoothOne);
    EXPECT_EQ(SmoothBoxOf(std::nan(""), 0.0, 0.0, 1.0).widthX, kSmoothOne);
}

TEST(SmoothSampling, MatchesThePlainWarpOnEveryPathAndAtEveryThreadCount)
{
    // Tiles of 64 pixels: bilinear pairs across tile edges, the picture's
    // edges and big steps' bands all meet.
    constexpr int kW = 700, kH = 520;
    const std::vector<std::uint8_t> rows = NoiseRows(kW, kH, 7);
    const auto steps = StepsFor(kW, kH);
    ReferenceImage reference(kW, kH, rows.data());
    reference.sampling = Sampling::smooth;
    std::vector<std::vector<std::uint8_t>> expected;
    for (const auto& step : steps) {
        step(reference);
        expected.push_back(Snapshot(reference.Bits(), reference));
    }
    struct Run {
        std::int64_t bigPixels;
        unsigned threads;
    };
    for (const Run run : {Run{INT64_MAX, 1}, Run{1000, 1}, Run{1000, 2}, Run{1000, 3}, Run{1000, 7}}) {
        const BigSteps big(run.bigPixels);
        const Threads use(run.threads);
        WorkImage image(kW, kH, rows.data());
        image.sampling = Sampling::smooth;
        for (std::size_t s = 0; s < steps.size(); ++s) {
            steps[s](image);
            ASSERT_EQ(Snapshot(image.Bits(), image), expected[s])
                << run.threads << " threads, big from " << run.bigPixels << ", step " << s;
        }
    }
}

TEST(SmoothSampling, NearestIsTheDefaultAndStaysTheBytesOfThePlainWarp)
{
    constexpr int kW = 300, kH = 240;
    const std::vector<std::uint8_t> rows = CodedRows(kW, kH);
    ReferenceImage reference(kW, kH, rows.data());
    WorkImage image(kW, kH, rows.data());
    WorkImage smooth(kW, kH, rows.data());
    smooth.sampling = Sampling::smooth;
    for (const auto& step : StepsFor(kW, kH)) {
        step(reference);
        step(image);
        step(smooth);
        ASSERT_EQ(Snapshot(image.Bits(), image), Snapshot(reference.Bits(), reference));
    }
    EXPECT_NE(Snapshot(smooth.Bits(), smooth), Snapshot(image.Bits(), image));
}

TEST(SmoothSampling, KeepsAUniformAreaUniform)
{
    constexpr int kW = 260, kH = 200;
    const std::vector<std::uint8_t> rows = RowsOf(kW, kH, [](int, int, std::uint8_t* p) {
        p[0] = 37;
        p[1] = 150;
        p[2] = 211;
    });
    WorkImage image(kW, kH, rows.data());
    image.sampling = Sampling::smooth;
    for (const auto& step : StepsFor(kW, kH)) {
        step(image);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::uint8_t* p = PixelOf(image.Bits(), image, x, y);
                ASSERT_TRUE(p[0] == 37 && p[1] == 150 && p[2] == 211) << x << ", " << y;
            }
    }
}

TEST(SmoothSampling, ARampEnlargedByTheScaleToolStaysARamp)
{
    // Blue rises by 2 a column, green by 2 a row. Enlarged by 1.5, nearest
    // sampling repeats every other pixel (steps of 0 and 2); smooth sampling
    // rises steadily, never by more than the ramp's own step.
    constexpr int kW = 120, kH = 120, kStep = 2;
    const std::vector<std::uint8_t> rows = RowsOf(kW, kH, [](int x, int y, std::uint8_t* p) {
        p[0] = static_cast<std::uint8_t>(kStep * x);
        p[1] = static_cast<std::uint8_t>(kStep * y);
        p[2] = 0;
    });
    for (const Sampling sampling : {Sampling::nearest, Sampling::smooth}) {
        WorkImage image(kW, kH, rows.data());
        image.sampling = sampling;
        image.ScaleRegion(30, 30, 90, 90, 1.5);
        int flat = 0;
        // The enlarged rectangle reaches from 15 to 105; its inside, away
        // from the triangles' seams on the diagonals' ends:
        for (int y = 20; y < 100; ++y)
            for (int x = 20; x < 99; ++x) {
                const std::uint8_t* p = PixelOf(image.Bits(), image, x, y);
                const std::uint8_t* right = PixelOf(image.Bits(), image, x + 1, y);
                const std::uint8_t* up = PixelOf(image.Bits(), image, x, y + 1);
                const int dx = right[0] - p[0], dy = up[1] - p[1];
                ASSERT_GE(dx, 0) << x << ", " << y;
                ASSERT_LE(dx, kStep) << x << ", " << y;
                ASSERT_GE(dy, 0) << x << ", " << y;
                ASSERT_LE(dy, kStep) << x << ", " << y;
                flat += (dx == 0) + (dy == 0);
            }
        if (sampling == Sampling::smooth)
            EXPECT_EQ(flat, 0);
        else
            EXPECT_GT(flat, 79 * 80 / 2);  // the stair steps smooth sampling removes
    }
}

TEST(SmoothSampling, ShrunkFineDetailIsAveragedNotAliased)
{
    // A one-pixel checkerboard of black and white, halved: nearest keeps
    // one of the two, smooth gives the grey between them.
    constexpr int kW = 200, kH = 200;
    const std::vector<std::uint8_t> rows = RowsOf(
        kW, kH, [](int x, int y, std::uint8_t* p) { p[0] = p[1] = p[2] = (x + y) % 2 ? 255 : 0; });
    WorkImage image(kW, kH, rows.data());
    image.sampling = Sampling::smooth;
    image.ScaleRegion(20, 20, 180, 180, 0.5);
    for (int y = 70; y < 130; ++y)
        for (int x = 70; x < 130; ++x) {
            const std::uint8_t* p = PixelOf(image.Bits(), image, x, y);
            ASSERT_NEAR(p[0], 128, 40) << x << ", " << y;
        }
}

TEST(SmoothSampling, AStepThatMovesNothingChangesNothing)
{
    // Every pixel names its position: any pixel read from a neighbour, or
    // mixed with one, would show.
    constexpr int kW = 257, kH = 190;
    const std::vector<std::uint8_t> rows = CodedRows(kW, kH);
    const std::vector<std::function<void(WorkImage&)>> steps = {
        [](WorkImage& i) { i.MovePointA(100, 90, 100, 90); },
        [](WorkImage& i) { i.MovePointB(30, 40, 30, 40); },
        [](WorkImage& i) { i.ScaleRegion(20, 30, 120, 90, 1.0); },  // even extents: the identity
        [](WorkImage& i) { i.MoveCurve(10, 50, 240, 60, 120, 120, 120, 120); },
        // The triangle whose S · A⁻¹ is a hair off the unit matrix.
        [](WorkImage& i) {
            i.MapTriangle(WarpTriangle{{{0, 0, 0, 0}, {50, 2, 50, 2}, {18, 4, 18, 4}}});
        },
    };
    for (std::size_t s = 0; s < steps.size(); ++s) {
        WorkImage image(kW, kH, rows.data());
        image.sampling = Sampling::smooth;
        const std::vector<std::uint8_t> before = Snapshot(image.Bits(), image);
        image.SaveSource();
        steps[s](image);
        EXPECT_EQ(ChangedPixels(image, before), std::vector<Position>{}) << "step " << s;
    }
}

TEST(SmoothSampling, TheExtraPlaneIsSampledAsThePicture)
{
    // An extra plane that repeats the picture's blue, green and red: smooth
    // sampling must give it the very bytes it gives the picture, on the
    // row-by-row and the spread path alike.
    constexpr int kW = 400, kH = 300;
    const std::vector<std::uint8_t> rows = NoiseRows(kW, kH, 11);
    for (const int bytes : {1, 3, 5})
        for (const std::int64_t big : {INT64_MAX, std::int64_t{1000}}) {
            const BigSteps use(big);
            WorkImage image(kW, kH, rows.data());
            ByteBuffer extra(static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bytes) * kW * kH)));
            for (std::size_t i = 0; i < static_cast<std::size_t>(kW) * kH; ++i)
                for (int j = 0; j < bytes; ++j)
                    extra[i * bytes + j] = rows[3 * i + j % 3];
            image.SetExtra(bytes, std::move(extra));
            image.sampling = Sampling::smooth;
            for (const auto& step : StepsFor(kW, kH)) {
                step(image);
                const WorkImage& plane = *image.Extra();
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x)
                        for (int j = 0; j < bytes; ++j)
                            ASSERT_EQ(plane.Bits()[y * plane.stride + bytes * x + j],
                                      PixelOf(image.Bits(), image, x, y)[j % 3])
                                << bytes << " bytes, at " << Position{x, y} << " byte " << j;
            }
        }
}
