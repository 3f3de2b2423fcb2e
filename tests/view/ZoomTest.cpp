// The view's zoom without a window: the mapping between zoomed and picture
// pixels, and the area-averaged picture the view shows below 1:1.
#include "ViewZoom.h"
#include "WorkImage.h"
#include "ZoomCache.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(ZoomMappingTest, ZoomedPixelsMapToThePicturePixelUnderTheirCentre)
{
    struct Case {
        ZoomFactor z;
        int zoomed;
        int picture;
    };
    // clang-format off
    const Case cases[] = {
        // 1:1 is the identity, also outside the picture on either side.
        {{1, 1}, 0, 0},
        {{1, 1}, 299, 299},
        {{1, 1}, -7, -7},
        {{1, 1}, 400, 400},
        // 1/4: zoomed pixel d covers picture pixels 4d … 4d + 3; its centre lies on 4d + 2.
        {{1, 4}, 0, 2},
        {{1, 4}, 1, 6},
        {{1, 4}, -1, -2},
        {{1, 4}, -2, -6},
        // 1/3: centre at 3d + 1.5, in pixel 3d + 1.
        {{1, 3}, 0, 1},
        {{1, 3}, 5, 16},
        {{1, 3}, -1, -2},
        // 2/3: zoomed pixel d covers [1.5 d, 1.5 d + 1.5); centre 1.5 d + 0.75.
        {{2, 3}, 0, 0},
        {{2, 3}, 1, 2},
        {{2, 3}, 2, 3},
        {{2, 3}, 3, 5},
        {{2, 3}, -1, -1},
        // 4: zoomed pixels 4p … 4p + 3 all show picture pixel p.
        {{4, 1}, 0, 0},
        {{4, 1}, 3, 0},
        {{4, 1}, 4, 1},
        {{4, 1}, 7, 1},
        {{4, 1}, -1, -1},
        {{4, 1}, -4, -1},
        {{4, 1}, -5, -2},
        // 3: three zoomed pixels a picture pixel.
        {{3, 1}, 2, 0},
        {{3, 1}, 3, 1},
        {{3, 1}, 8, 2},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(ZoomedToPicture(c.zoomed, c.z), c.picture) << c.z.num << "/" << c.z.den << " at " << c.zoomed;
}

TEST(ZoomMappingTest, PicturePixelsMapBackOntoTheZoomedPixelsThatShowThem)
{
    for (const ZoomFactor z : ZoomSteps())
        for (int p = -70; p < 300; ++p) {
            const int d = PictureToZoomed(p, z);
            int first, last;
            ZoomedSpan(p, p + 1, z, first, last);
            EXPECT_LE(first, d) << z.num << "/" << z.den << " p " << p;
            EXPECT_LT(d, last) << z.num << "/" << z.den << " p " << p;
            // At 1 and above the way back is exact.
            if (!z.Below1()) {
                EXPECT_EQ(ZoomedToPicture(d, z), p);
            }
        }
}

TEST(ZoomMappingTest, LengthsSpansStepsAndTexts)
{
    EXPECT_EQ(ZoomedLength(300, {1, 4}), 75);
    EXPECT_EQ(ZoomedLength(301, {1, 4}), 76) << "a partly covered pixel shows";
    EXPECT_EQ(ZoomedLength(10, {2, 3}), 7);
    EXPECT_EQ(ZoomedLength(300, {16, 1}), 4800);
    int first, last;
    ZoomedSpan(5, 9, {1, 4}, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3) << "rounded outwards";
    ZoomedSpan(5, 9, {3, 1}, first, last);
    EXPECT_EQ(first, 15);
    EXPECT_EQ(last, 27);

    ASSERT_EQ(ZoomSteps().size(), 20u);
    EXPECT_EQ(ZoomSteps().front(), (ZoomFactor{1, 64}));
    EXPECT_EQ(ZoomSteps().back(), (ZoomFactor{16, 1}));
    EXPECT_EQ(ZoomSteps()[static_cast<std::size_t>(ZoomStepOne())], (ZoomFactor{1, 1}));
    for (std::size_t i = 1; i < ZoomSteps().size(); ++i)
        EXPECT_LT(ZoomSteps()[i - 1].num * ZoomSteps()[i].den, ZoomSteps()[i].num * ZoomSteps()[i - 1].den) << i;

    // 10000 × 10000 in 1600 × 1000: 1/10 is not a step, 1/12 is the largest that fits.
    EXPECT_EQ(ZoomSteps()[static_cast<std::size_t>(ZoomStepToFit(10000, 10000, 1600, 1000))], (ZoomFactor{1, 12}));
    EXPECT_EQ(ZoomSteps()[static_cast<std::size_t>(ZoomStepToFit(800, 500, 1600, 1000))], (ZoomFactor{2, 1}));
    EXPECT_EQ(ZoomSteps()[static_cast<std::size_t>(ZoomStepToFit(1600, 1000, 1600, 1000))], (ZoomFactor{1, 1}));
    EXPECT_EQ(ZoomStepToFit(100000, 100, 100, 100), 0) << "the smallest step when none fits";

    EXPECT_EQ(ZoomText({1, 4}), "25 %");
    EXPECT_EQ(ZoomText({1, 1}), "100 %");
    EXPECT_EQ(ZoomText({16, 1}), "1600 %");
    EXPECT_EQ(ZoomText({1, 8}), "12,5 %");
    EXPECT_EQ(ZoomText({2, 3}), "66,7 %");
    EXPECT_EQ(ZoomText({1, 64}), "1,6 %");
}

// A picture from rows of blue, green, red triples, top row first.
std::unique_ptr<WorkImage> pictureOf(int width, int height, const std::vector<std::uint8_t>& topDown)
{
    std::vector<std::uint8_t> bottomUp(topDown.size());
    const std::size_t row = 3 * static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y)
        std::copy_n(topDown.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                    bottomUp.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    return std::make_unique<WorkImage>(width, height, bottomUp.data());
}

// Cache pixel (x, y), y from the top: blue, green, red.
std::vector<int> cachePixel(const ZoomCache& cache, int x, int y)
{
    const std::uint8_t* p = cache.Bits() + (cache.Height() - 1 - y) * cache.Stride() + 3 * x;
    return {p[0], p[1], p[2]};
}

TEST(ZoomCacheTest, EachZoomedPixelIsTheMeanOfWhatItCovers)
{
    // 3 × 3, one channel varying per pixel, the others fixed.
    const std::vector<std::uint8_t> rows = {
        10, 0, 255, 20, 0, 255, 31, 0, 255, 40, 0, 255, 50, 0, 255, 61, 0, 255, 70, 0, 255, 80, 0, 255, 91, 0, 255,
    };
    const auto image = pictureOf(3, 3, rows);

    // 1/2: 2 × 2; the right and bottom zoomed pixels cover only part of a
    // square and average what they cover.
    ZoomCache half;
    half.Rebuild(*image, {1, 2}, 1);
    ASSERT_EQ(half.Width(), 2);
    ASSERT_EQ(half.Height(), 2);
    EXPECT_EQ(cachePixel(half, 0, 0), (std::vector<int>{30, 0, 255}));  // (10+20+40+50)/4
    EXPECT_EQ(cachePixel(half, 1, 0), (std::vector<int>{46, 0, 255}));  // (31+61)/2
    EXPECT_EQ(cachePixel(half, 0, 1), (std::vector<int>{75, 0, 255}));  // (70+80)/2
    EXPECT_EQ(cachePixel(half, 1, 1), (std::vector<int>{91, 0, 255}));

    // 2/3: 2 × 2, each covering 1.5 × 1.5 pixels: weights 1 and ½ across
    // and down. Top left: (10 + 20·½ + 40·½ + 50·¼) / 2.25 = 52.5/2.25 = 23.33.
    // Top right, columns 1.5 … 3 and rows 0 … 1.5:
    // (20·½ + 31 + 50·¼ + 61·½) / 2.25 = 84/2.25 = 37.33.
    ZoomCache twoThirds;
    twoThirds.Rebuild(*image, {2, 3}, 1);
    ASSERT_EQ(twoThirds.Width(), 2);
    EXPECT_EQ(cachePixel(twoThirds, 0, 0)[0], 23);
    EXPECT_EQ(cachePixel(twoThirds, 1, 0)[0], 37);
    // Bottom left covers rows 1.5 … 3 and columns 0 … 1.5: weights
    // (row 1: ½, row 2: 1) × (column 0: 1, column 1: ½):
    // (40·½ + 50·¼ + 70 + 80·½) / 2.25 = 142.5/2.25 = 63.33.
    EXPECT_EQ(cachePixel(twoThirds, 0, 1)[0], 63);
    // Bottom right: (50·¼ + 61·½ + 80·½ + 91) / 2.25 = 174/2.25 = 77.33.
    EXPECT_EQ(cachePixel(twoThirds, 1, 1)[0], 77);
    EXPECT_EQ(cachePixel(twoThirds, 1, 1)[2], 255);

    // A half rounds up: (1 + 2) / 2 = 1.5 gives 2.
    const auto pair = pictureOf(2, 1, {1, 1, 1, 2, 2, 2});
    ZoomCache rounding;
    rounding.Rebuild(*pair, {1, 2}, 1);
    EXPECT_EQ(cachePixel(rounding, 0, 0), (std::vector<int>{2, 2, 2}));
}

// Zoomed pixel (x, y) the plain way: every picture pixel's overlap with it,
// in units of 1/num of a pixel, summed and divided.
std::vector<int> plainMean(const WorkImage& image, ZoomFactor z, int x, int y)
{
    std::uint64_t sums[3] = {0, 0, 0};
    std::uint64_t total = 0;
    const auto overlap = [&](int zoomed, int picture) {
        const std::int64_t from = std::max<std::int64_t>(std::int64_t{zoomed} * z.den, std::int64_t{picture} * z.num);
        const std::int64_t to = std::min<std::int64_t>((std::int64_t{zoomed} + 1) * z.den,
                                                       (std::int64_t{picture} + 1) * z.num);
        return static_cast<std::uint64_t>(std::max<std::int64_t>(0, to - from));
    };
    for (int py = 0; py < image.height; ++py)
        for (int px = 0; px < image.width; ++px) {
            const std::uint64_t w = overlap(x, px) * overlap(y, py);
            if (w == 0)
                continue;
            const std::uint8_t* p = image.Bits() + (image.height - 1 - py) * image.stride + 3 * px;
            for (int c = 0; c < 3; ++c)
                sums[c] += w * p[c];
            total += w;
        }
    return {static_cast<int>((sums[0] + total / 2) / total), static_cast<int>((sums[1] + total / 2) / total),
            static_cast<int>((sums[2] + total / 2) / total)};
}

TEST(ZoomCacheTest, EveryPixelAtEveryZoomBelowOneIsThePlainMean)
{
    // Odd sizes, so that the last column and row are partly covered; values
    // near 255 and exact halves are the cases a fast division gets wrong.
    std::mt19937 random(7);
    const int width = 131, height = 70;
    std::vector<std::uint8_t> rows(3 * static_cast<std::size_t>(width * height));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<std::uint8_t>(i % 5 == 0 ? 255 : i % 7 == 0 ? 254 : random());
    const WorkImage image(width, height, rows.data());
    for (const ZoomFactor z : ZoomSteps()) {
        if (!z.Below1())
            continue;
        ZoomCache cache;
        cache.Rebuild(image, z, 2);
        for (int y = 0; y < cache.Height(); ++y)
            for (int x = 0; x < cache.Width(); ++x)
                ASSERT_EQ(cachePixel(cache, x, y), plainMean(image, z, x, y))
                    << z.num << "/" << z.den << " at " << x << "," << y;
    }
}

std::vector<std::uint8_t> cacheBytes(const ZoomCache& c)
{
    return {c.Bits(), c.Bits() + c.Bytes()};
}

TEST(ZoomCacheTest, ACacheKeptUpToDateEqualsOneBuiltAfresh)
{
    // Pictures of several source tiles, odd sizes, random drags of the engine.
    std::mt19937 random(23);
    const struct {
        int width, height;
    } sizes[] = {{203, 151}, {130, 257}};
    const ZoomFactor zooms[] = {{1, 2}, {1, 3}, {2, 3}, {1, 4}, {1, 12}};
    for (const auto size : sizes)
        for (const ZoomFactor z : zooms) {
            std::vector<std::uint8_t> rows(3 * static_cast<std::size_t>(size.width * size.height));
            for (std::uint8_t& b : rows)
                b = static_cast<std::uint8_t>(random());
            WorkImage image(size.width, size.height, rows.data());
            ZoomCache kept;
            kept.Rebuild(image, z, 3);
            (void)image.TakeWrittenRect();
            for (int step = 0; step < 12; ++step) {
                std::uniform_int_distribution<int> x(0, size.width - 1), y(1, size.height);
                const int x1 = x(random), y1 = y(random);
                std::uniform_int_distribution<int> d(-40, 40);
                if (step % 4 == 3)
                    image.RestoreWorking();
                else
                    image.MovePointA(x1, y1, x1 + d(random), y1 + d(random));
                const WorkImage::PixelRect w = image.TakeWrittenRect();
                if (!w.Empty())
                    kept.Refresh(image, w.left, image.height - 1 - w.top, w.right + 1, image.height - w.bottom);
                ZoomCache fresh;
                fresh.Rebuild(image, z, 1);
                ASSERT_EQ(cacheBytes(kept), cacheBytes(fresh))
                    << size.width << "x" << size.height << " at " << z.num << "/" << z.den << ", step " << step;
            }
        }
}

TEST(ZoomCacheTest, ThreadsGiveTheBytesOfOneThreadAndTheCacheStaysSmall)
{
    const int width = 1000, height = 601;
    std::vector<std::uint8_t> rows(3 * static_cast<std::size_t>(width * height));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<std::uint8_t>(i * 7 ^ (i >> 9));
    WorkImage image(width, height, rows.data());
    for (const ZoomFactor z : {ZoomFactor{1, 2}, ZoomFactor{2, 3}, ZoomFactor{1, 64}}) {
        ZoomCache one, many;
        one.Rebuild(image, z, 1);
        many.Rebuild(image, z, 7);
        EXPECT_EQ(cacheBytes(one), cacheBytes(many)) << z.num << "/" << z.den;
    }
    // 1/n has a way of its own; the same zoom written 2/(2n) takes the
    // general one, weights and all.
    for (const int n : {2, 3, 12}) {
        ZoomCache unit, weighted;
        unit.Rebuild(image, {1, n}, 1);
        weighted.Rebuild(image, {2, 2 * n}, 1);
        EXPECT_EQ(cacheBytes(unit), cacheBytes(weighted)) << "1/" << n;
    }
    ZoomCache half;
    half.Rebuild(image, {1, 2}, 0);
    // 500 × 301 pixels of 3 bytes, rows padded to 4: a quarter of the picture and one row.
    EXPECT_EQ(half.Bytes(), 1500u * 301u);
    EXPECT_LE(half.Bytes(), image.BufferSize() / 4 + 1500u);
}

}  // namespace
